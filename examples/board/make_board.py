#!/usr/bin/env python3
"""Writes the sample board: nodelist/NODELIST.045, PARSELST.CFG and Status.Dat.

The files are committed; run this again only to change them:
    cd examples/board && python3 make_board.py
"""

import binascii

CRLF = "\r\n"

ZONES = [
    # zone, name, regions: (region, name, nets: (net, city, prefix))
    (1, "North_America", [
        (10, "California", [(120, "Los_Angeles", "1-213-555"), (125, "San_Diego", "1-619-555")]),
        (11, "Pacific_NW", [(2201, "Seattle", "1-206-555"), (343, "Tacoma", "1-253-555")]),
        (13, "New_York", [(107, "New_York_City", "1-212-555"), (2608, "Albany", "1-518-555")]),
    ]),
    (2, "Europe", [
        (24, "Germany", [(2432, "Berlin", "49-30-555"), (2448, "Hamburg", "49-40-555")]),
        (28, "Netherlands", [(280, "Amsterdam", "31-20-555"), (283, "Venray", "31-478-555")]),
        (25, "United_Kingdom", [(250, "London", "44-20-555")]),
    ]),
    (3, "Oceania", [
        (54, "New_South_Wales", [(711, "Sydney", "61-2-555"), (712, "Newcastle", "61-49-555")]),
    ]),
]

SYSOPS = ["Ann_Archer", "Bob_Baker", "Cy_Carter", "Di_Dunn", "Ed_Ellis", "Flo_Fox",
          "Gus_Grant", "Hal_Hill", "Ivy_Irwin", "Jo_James", "Kai_Kent", "Lu_Lane"]
KINDS = ["", "", "", "", "Pvt", "Hold", "Down", ""]


def line(keyword, number, name, city, sysop, phone, baud, flags):
    return f"{keyword},{number},{name},{city},{sysop},{phone},{baud},{flags}"


def nodelist():
    out = [
        ";A FidoNet Nodelist for Friday, February 14, 2025 -- Day number 045 : 00000",
        ";A",
        ";A Ambrel sample board nodelist. Every system in it is made up.",
        ";S Entries are Keyword,Number,System,Location,Sysop,Phone,Baud,Flags",
        ";A",
    ]
    n = 0
    for zone, zname, regions in ZONES:
        out.append(";")
        out.append(line("Zone", zone, f"{zname}_Zone_Gate", zname, SYSOPS[zone], f"{regions[0][2][0][2]}-0000", 9600, "CM,XA,V32B"))
        for region, rname, nets in regions:
            out.append(";")
            out.append(line("Region", region, f"{rname}_Region", rname, SYSOPS[region % 12], f"{nets[0][2]}-{region:04d}", 9600, "CM,XA"))
            for net, city, prefix in nets:
                out.append(f";S Net {net} - {city}")
                out.append(line("Host", net, f"{city}_Net_Host", city, SYSOPS[net % 12], f"{prefix}-{net % 10000:04d}", 9600, "CM,XA,V32B"))
                for hub in (1, 2):
                    hubnode = hub * 100
                    out.append(line("Hub", hubnode, f"{city}_Hub_{hub}", city, SYSOPS[(net + hub) % 12], f"{prefix}-{hubnode:04d}", 9600, "CM,XA"))
                    for k in range(1, 9):
                        node = hubnode + k
                        kind = KINDS[(net + node) % len(KINDS)]
                        phone = "-Unpublished-" if kind == "Pvt" else f"{prefix}-{node:04d}"
                        out.append(line(kind, node, f"{city}_BBS_{node}", city, SYSOPS[(n + k) % 12], phone, 2400 if k % 3 else 14400, "XA" if k % 2 else "CM,XW"))
                        n += 1
                        if k == 4:
                            # A point of the node above, as a point list carries it.
                            out.append(line("Point", 1, f"{city}_Point", city, SYSOPS[k], f"{prefix}-{node:04d}", 2400, ""))
                out.append(";")
    out.append(";A End of the sample nodelist")
    # The first line ends with the CRC-16 of the lines after it, CR LF ended.
    crc = binascii.crc_hqx(CRLF.join(out[1:]).encode("ascii") + CRLF.encode("ascii"), 0)
    out[0] = out[0].replace(": 00000", f": {crc:05d}")
    return CRLF.join(out) + CRLF + "\x1a"


def cost_file():
    out = [
        "; Ambrel sample board - ParseLst cost control",
        "DIAL",
        "  1-213-555-  213-555-",
        "END",
        "",
        "COST 50 300",
        "1-213 10",
        "1-619 25",
        "1-206 30",
        "1-212 30",
        "49-30 120",
        "31- 150",
        "44- 160 ; United Kingdom",
        "61- 250",
        "END",
    ]
    return CRLF.join(out) + CRLF


def with_crc(text):
    """The list with the CRC-16 of its lines after the first (without the
    closing Ctrl-Z) at the end of its first line, as a nodelist carries it."""
    import binascii
    first, body = text.split(CRLF, 1)
    crc = binascii.crc_hqx(body.rstrip("\x1a").encode("ascii"), 0)
    return first[:-5] + f"{crc:05d}" + CRLF + body


def status_dat(directory):
    rec = bytearray(6253)
    rec[1025] = len(directory)
    rec[1026:1026 + len(directory)] = directory.encode("ascii")
    return bytes(rec)


def main():
    import os
    os.makedirs("nodelist", exist_ok=True)
    with open("nodelist/NODELIST.045", "wb") as f:
        f.write(with_crc(nodelist()).encode("ascii"))
    with open("PARSELST.CFG", "wb") as f:
        f.write(cost_file().encode("ascii"))
    with open("Status.Dat", "wb") as f:
        f.write(status_dat("nodelist"))


if __name__ == "__main__":
    main()
