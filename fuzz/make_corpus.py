#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target (corpus/<target>/) from the
sample board and definition files in examples/, with a few hand-made edge
cases beside them. Run it again after the examples change."""
import io
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, '..', 'examples')


def example(*parts):
    with open(os.path.join(EXAMPLES, *parts), 'rb') as f:
        return f.read()


def lines(data, first, count):
    return b''.join(data.splitlines(keepends=True)[first:first + count])


def write(target, name, data):
    d = os.path.join(HERE, 'corpus', target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)


nodelist = example('board', 'nodelist', 'NODELIST.045')
cost = example('board', 'PARSELST.CFG')
status = example('board', 'Status.Dat')

# The nodelist scan: pieces of the sample nodelist.
write('nodelist_scan', 'head', lines(nodelist, 0, 40))
write('nodelist_scan', 'middle', lines(nodelist, 55, 40))
write('nodelist_scan', 'tail', lines(nodelist, len(nodelist.splitlines()) - 30, 30))
write('nodelist_scan', 'line_ends',
      b'Zone,2,Z\nHost,120,H,L,S,1-213-555\r\nHub,5,,,,31-20,\r\r\n,7,,,,44-1,\x1a,8,,,,1-,\r\n')
write('nodelist_scan', 'numbers',
      b'zone,$10,a,b,c,1-619-1,\r\nREGION, 0x,,,,,\r\nhold,65536,,,,,\r\npvt,-1,,,,49-30-1,\r\n,\x81\x82,,,,,\r\n')

# The nodelist line reader: lines of the sample nodelist, and lines of the
# kinds other lists hold: Internet nodes (INA, IBN, ITN with hosts and
# ports), user flags after U and in the older joined form, fields with
# blanks, a short line, keywords in any case.
write('nodelist_line', 'sample', lines(nodelist, 0, 24))
write('nodelist_line', 'internet',
      b',4,Some_BBS,Somewhere_NZ,Joe_Sysop,-Unpublished-,300,INA:bbs.example.net,IBN,ITN:2323,IFC\r\n'
      b'Hub,100,Hub_Node,City,Ann_Sysop,000-10-1-2-3,300,CM,IBN:bbs.example.org:24555,IVM\r\n'
      b'Host,3,Net_Three,City,Al_Host,-Unpublished-,300,CM,INA:10.0.0.1,IBN:24554\r\n')
write('nodelist_line', 'user_flags',
      b',7,Old_Node,Town,Bo_Old,49-30-555,9600,CM,XA,V32B,U,ENC,NEC\r\n'
      b',8,Older_Node,Town,Cy_Old,49-30-556,2400,XA,UENC,U\r\n'
      b'pvt, 9 ,a_b_c,d__e,_,1-1, 300 ,,CM,,IBN:,:x,\r\n'
      b'Zone,2,Z\rREGION,24\nboss,2:240/1\n;S comment,with,commas\n,\x81\x82,,,,,\n')

# The lint of a whole list and the user list: the sample nodelist, and a
# list with each deviation the lint knows.
write('nodelist_lint', 'sample', nodelist)
write('nodelist_lint', 'deviations',
      b';A List -- Day number 232 : 12345\r\nZone,2,Z,L,Joe_Z,-Unpublished-,300\r\n,0,N,L,S,1-2,300\r\n'
      b',1,N,L,S,1-2,x\r\n,1,N,L,S,+1,300\r\nBoss,1,N,L,Sy_Op,1-2,300\r\n,2,N,L\nPoint,1,P,L,Pe_Te,1-2,300\r\x1a')

# The change report of two lists, cut at the first NUL: a week in which an
# entry changes its kind, sysop and flags, one goes and one comes twice; a
# zone and a region of one address.
write('nodelist_changes', 'week',
      b';A list\r\nZone,2,Europe,Somewhere,Zoe,-Unpublished-,300,CM\r\nHost,240,Net,Berlin,Hans,49-30-556,9600,CM,XA\r\n'
      b',11,Eleven,Berlin,Ella,49-30-558,9600,CM,V34,U,ENC\r\n,12,Twelve,Berlin,Tom,49-30-559,9600,XA\r\n\x1a\x00'
      b';A list\r\nZone,2,Europe,Somewhere,Zoe,-Unpublished-,300,CM\r\nHost,240,Net,Berlin,Hans,49-30-556,9600,CM,XA\r\n'
      b'Down,11,Eleven,Berlin,Ella_Neu,49-30-558,9600,V34,UENC,IBN\r\n,13,Thirteen,Berlin,Tom,49-30-559,9600,XA\r\n'
      b',13,Again,Berlin,Tom,49-30-559,9600\r\n\x1a')
write('nodelist_changes', 'twice', b'Zone,21,a,b,c,d,e\nRegion,21,x,y,z,w,v,U\n,1,,,,,,\x00Zone,21,a,b,c,d,e,')

# binkd's node statement: lines of the grammar, and nodelist lines whose
# endpoints are written as node lines.
write('binkd_nodes', 'statements',
      b'node 2:5020/1.3@fidonet -nr -md a.org:24555;*;b.org pass i c:/out -\n'
      b'node 5020/1 -\nnode 1 [2001:db8::1]:24554\nnode 1:1/1 a:0 -\nnode 1:1/1 a;;b -\n')
write('binkd_nodes', 'internet', lines(nodelist, 0, 4) +
      b',4,Some_BBS,Somewhere_NZ,Joe_Sysop,-Unpublished-,300,INA:bbs.example.net,IBN,ITN:2323,IFC\r\n'
      b'Hub,100,bbs.example.org,City,Ann_Sysop,000-10-1-2-3,300,CM,IBN:x.org:24555,IBN:24556,IBN\r\n')
# The whole-list reader: the sample nodelist, a piece of it with other line
# ends and no Ctrl-Z, an othernet's list with a byte order mark, and short
# and odd lines.
write('nodelist_file', 'sample', nodelist)
write('nodelist_file', 'line_ends', lines(nodelist, 0, 30).replace(b'\r\n', b'\n').rstrip(b'\x1a'))
write('nodelist_file', 'othernet',
      b'\xef\xbb\xbf;A fsxNet Nodelist for Friday -- Day number 233 : 02100\r\n'
      b'Zone,21,fsxNet_ZC,Someplace_NZL,Kim_Keller,-Unpublished-,300,CM,INA:net1.example.nz,IBN:24556\r\n'
      b'Region,21,fsxNet_RC,Someplace_NZL,Kim_Keller,-Unpublished-,300,CM\r\n'
      b'Host,1,fsxNet_(NET_1),Someplace_NZL,Kim_Keller,-Unpublished-,300,CM\r\n'
      b'Hub,100,Alpha_HUB,Someplace_NZL,Kim_Keller,-Unpublished-,300,CM,IBN\r\n'
      b',101,Sample_BBS,Someplace_NZL,Kim_Keller,-Unpublished-,300,CM,U,ENC\r\n')
write('nodelist_file', 'odd_lines',
      b'Zone,2\rZone,2,\n,0,,\r\r\nPoint,1,a,b,c,d,e\nhub,$10,x\n' + b',' * 300 + b'\n,5,' + b'y' * 2000 + b'\x1aZone,3,')

# The cost table: the sample cost file, then phone numbers of the nodelist.
phones = b'\n'.join([b'1-213-555-0100', b'1-619-555-0101', b'1-206-555-2201', b'31-20-555',
                     b'44-171-555', b'49-30-555', b'61-2-555', b'1-', b'-Unpublished-', b''])
write('cost_table', 'sample', cost + b'\0' + phones)
write('cost_table', 'defaults_only', b'COST 10 20\rEND\r\0' + phones)
write('cost_table', 'no_cost_line', b'1-213 10\r\n1-619 25\r\nEND\r\n\x001-213-1\n1-619-1')
write('cost_table', 'odd_lines',
      b'cost\r  1-2 $FF\r1-22 70000\r1-222 x\r1-2223334445556667 5\rEnd\rCOST -1 $8000\r2- 7\rEND\r'
      b'\x001-2\n1-22\n1-2223334445556667\n2-1')
# A board in Luxembourg: the first phone number names the own country 352.
write('cost_table', 'own_country',
      b'COST 5 125\r\n352-2 3\r\n1- 75\r\nEND\r\n\x00352-4711\n352-2-1\n1-212\n3521-1\n35-2\n352\n0352-1')

# The switch lists: command lines.
write('switch_lists', 'sample', b'Parselst.Cfg\n/ZONE=1\n/NET=120,2201')
write('switch_lists', 'ranges', b'/zone=1-3,255\n/net=100-199, 2201 ,x,0,65535\nPARSELST.CFG')
write('switch_lists', 'country', b'luxxo.ctl\n/country=352\n/COUNTRY=031\n/Country= 86 \n/COUNTRY=\n/COUNTRY\n/ZONE=2')
write('switch_lists', 'edges',
      b'/ZONE=\n/NET=\n/ZONE=3-1\n/NET=$10-$20\n  /ZONE=7  \n/NET=1-65534\n/ZONE=1-255\n/ZONE=1-255\n'
      + b'\n'.join(b'a%d' % i for i in range(22)))

# The option tables: each form of a value, "--", refusals, every tool's options.
write('command_lines', 'forms', b'--file\nA\n--file=B\n--list=1\n--list\n2\n-f\nx\n-\n--\n--flag')
write('command_lines', 'refusals', b'--flag=1\n--bogus\n-\x1b[2J\n--file')
write('command_lines', 'tools',
      b'--verify\n--zone=1-3\n--net\n280,2432\n--index=KELMORN.DAT\n--json\n--dir=.\n--keep\n2\n'
      b'--set\nnodelist\n--create\n--group=mstrmsg\n--check\nMSTRMSG.DAT\n--help')
write('command_lines', 'whole_list',
      b'--binkd\n--nodelist=FSXNET.233\n--domain\nfsxnet\n--dns-root=binkp.net\n21:1/100\n'
      b'--connect\n--userlist\nFIDOUSER.LST\n--lint\n--domain=a\x1bb')

# Status.Dat and the locator: the sample record's directory field, and names.
dir_field = status[1025:1025 + 1 + status[1025]]


def status_input(field, names, whole=False):
    word = len(field) | (0x8000 if whole else 0)
    return struct.pack('<H', word) + field + b'\n'.join(names)


write('status_locate', 'sample', status_input(dir_field, [b'NODELIST.045', b'NODELIST.044', b'nodelist.z45']))
write('status_locate', 'year_wrap', status_input(b'\x09NODELIST/', [b'nodelist.365', b'NODELIST.003', b'Nodelist.2']))
write('status_locate', 'backslash', status_input(b'\x0a.\\nodelist', [b'NODELIST.366', b'NODELIST.367', b'NODELIST']))
write('status_locate', 'missing_dir', status_input(b'\x05nodes', [b'NODELIST.100']))
write('status_locate', 'nul_in_dir', status_input(b'\x0anodelist\0x', [b'NODELIST.045']))
write('status_locate', 'short_file', status_input(status[:1100], [b'NODELIST.045'], whole=True))
write('status_locate', 'text_file', status_input(b'/srv/bbs/nodelist\n', [b'nodelist', b'NODELIST.045'], whole=True))
write('status_locate', 'drive_letter', status_input(b'\x0dC:\\AMBREL\\NL\\', [b'C:', b'NODELIST.045']))
write('status_locate', 'length_zero', status_input(b'\x00', [b'/srv/bbs/nodelist/', b'NODELIST.045']))
write('status_locate', 'set_widest', status_input(b'\x08nodelist', [b'n' * 255, b'NODELIST.045']))

# The group compiler: pieces of the sample definition files.


def group_input(group, definition, defaults=b''):
    return bytes([group]) + struct.pack('<H', len(definition)) + definition + defaults


msg = example('strcomp', 'MSTRMSG.TXT')
mdef = example('strcomp', 'MSTRDEF.TXT')
write('group_compile', 'mstrmsg', group_input(0, lines(msg, 0, 60), lines(mdef, 0, 60)))
write('group_compile', 'mstrclr', group_input(1, example('strcomp', 'MSTRCLR.TXT')))
write('group_compile', 'tstrmsg', group_input(2, example('strcomp', 'TSTRMSG.TXT'), lines(example('strcomp', 'TSTRDEF.TXT'), 0, 50)))
write('group_compile', 'rstrclr', group_input(3, example('strcomp', 'RSTRCLR.TXT')))
write('group_compile', 'unexpected_end', group_input(3, b'*USER_LISTING_HEADER\r\nno end'))
write('group_compile', 'twice_and_unknown',
      group_input(0, b'*logon_ansi\r\none@@@\r\n*\r\n*!LOGON_ANSI\ntwo\n *\n*NO_SUCH_STRING\r\nx\r\n*\r\n',
                  b'*LOGON_PASSWORD\r\nPassword: @@@\r\n*\r\n\x1a*LOGON_ANSI\r\n'))

# The window layer and the renderer: the screens KELMORN draws, as operation
# programs (0 open x1 y1 x2 y2 top bottom, 1 close, 2 text, 3 chars,
# 4 switch text, 5 cursor, 6 render mode cols rows, 7 colour set).


def text(s):
    return bytes([len(s)]) + s


def op_open(x1, y1, x2, y2, top=b'', bottom=b''):
    return bytes([0, x1, y1, x2, y2]) + text(top) + text(bottom)


def op_render(mode, cols=80, rows=25):
    return bytes([6, mode, cols - 1, rows - 1])


title = op_open(2, 2, 79, 2) + bytes([3, 1, 3]) + text(b'Ambrel Nodelist Index Builder')
status_box = op_open(27, 10, 52, 10) + bytes([3, 1, 1]) + text(b'Reading Cost Control File')
progress = (op_open(14, 16, 65, 18, b' Percent Complete ') + bytes([2, 2, 1, 0x04]) + text(b'\xdb' * 20)
            + bytes([4, 12, 30, 1]) + text(b'Zone: \x011 \x01    Net: \x01120  \x01'))
write('window_render', 'title_and_status', title + op_render(0) + status_box + op_render(0) + bytes([1]) + op_render(0))
write('window_render', 'progress', title + progress + op_render(1) + bytes([1]) + op_render(1, 70, 20) + bytes([1]))
write('window_render', 'mono_ascii', bytes([7, 1]) + title + op_render(6) + bytes([5, 9, 4, 7, 1]) + op_render(6)
      + bytes([1, 5, 0, 0, 7, 1]) + op_render(6))
write('window_render', 'edges', op_open(0, 0, 255, 255, b'x' * 40, b'y') + op_open(80, 25, 79, 24) + bytes([1, 1])
      + op_open(1, 1, 1, 1) + bytes([2, 1, 1, 0x1F]) + text(bytes(range(1, 33))) + op_render(0, 90, 30)
      + op_render(0, 1, 1) + bytes([1]))
# A cursor below a 20-row terminal's last row, then back inside it.
write('window_render', 'cursor_back', bytes([5, 0, 24, 7, 1]) + op_render(0, 80, 20) + op_render(0, 80, 20)
      + bytes([5, 2, 9, 7, 1]) + op_render(0, 80, 20))

# The index reader and the index check: a small index with its nodelist.


def record(zone, net, node, kind, offset, cost):
    return struct.pack('<BHHBIH', zone, net, node, kind, offset, cost)


def index_input(records, list_text):
    index = b''.join(records)
    return struct.pack('<H', len(index)) + index + list_text


small_list = (b';A Nodelist for day 1 : 00000\r\nZone,2,Z,L,S,1-1,9600,CM\r\nHost,120,H,L,S,1-2,9600,\r\n'
              b',5,N,L,S,1-3,9600,\r\nZone,1,Y,L,S,1-4,9600,\r\n,7,M,L,S,1-5,9600,\r\n')
at = [0]
for line in small_list.splitlines(keepends=True):
    at.append(at[-1] + len(line))
small_records = [record(0, 0, 0, 0, 0, 1), record(1, 2, 0, 0, at[1], 0), record(1, 120, 0, 2, at[2], 10),
                 record(1, 120, 5, 4, at[3], 10), record(2, 1, 0, 0, at[4], 0), record(2, 1, 7, 4, at[5], 20)]
write('index_reader', 'small', index_input(small_records, small_list))
write('index_reader', 'unsorted', index_input(small_records[:1] + small_records[:0:-1], small_list))
write('index_reader', 'trailing', index_input(small_records[:3], b'') + b'\x01\x02\x03')
write('index_reader', 'empty', struct.pack('<H', 0) + small_list)
write('index_reader', 'same_keys', index_input([record(0, 0, 0, 0, 0, 1)] + [record(1, 1, 0, 0, 0, 0)] * 3, b'Zone,1,\r\n'))

# The string data file: a directory start (the rest zero) and the bodies.


def string_input(group, entries, bodies):
    head = struct.pack('<H', 235) + b''.join(struct.pack('<IHB', *e) for e in entries)
    return bytes([0x80 | group, len(head)]) + head + bodies


write('string_data', 'two_slots', string_input(0, [(1647, 5, 0), (1652, 7, 1)], b'Hello\x1b[1mX\r\n'))
write('string_data', 'second_set', string_input(2, [(0, 0, 0), (1647, 3, 0)], b'abc'))
write('string_data', 'faults', string_input(1, [(1640, 9, 2), (1647, 60000, 0), (-5 & 0xffffffff, 1, 0)], b'xy'))
write('string_data', 'short', bytes([3]) + struct.pack('<H', 235) + b'\0' * 40)
write('string_data', 'bad_count', bytes([0x80, 2]) + struct.pack('<H', 7))

# Difference files: a small list, a NUL byte, a difference file for it.
update_list = (b';A Test Nodelist for Friday, January 3, 2025 -- Day number 003 : 12345\r\n'
              b'Zone,1,North_America,Ann_Arbor_MI,Zone_Coordinator,1-313-555-0100,9600,CM\r\n'
              b'Host,120,Detroit_Net,Detroit_MI,Host_Person,1-313-555-0120,9600,CM\r\n'
              b',5,Node_Five,Detroit_MI,Sam,1-313-555-0125,9600\r\n'
              b',7,Steady_Node,Detroit_MI,Pat,1-313-555-0127,9600\r\n\x1a')
update_first = update_list.split(b'\r\n')[0] + b'\r\n'
write('nodediff_apply', 'sample', update_list + b'\0' + update_first
      + b'C2\r\nD1\r\nA2\r\n,5,Node_Of_Week,Detroit_MI,Sam,1-313-555-0125,9600\r\n,6,New,X,Y,1-1,300\r\nC2\r\n')
write('nodediff_apply', 'faults', update_list + b'\0' + update_first + b'C1\r\nX12\r\nA9\r\nD99\r\n')
write('nodediff_apply', 'left_over', update_list + b'\0' + update_first + b'C2 \t\r\nA0\r\nD1\r\n')
write('nodediff_apply', 'line_ends', b'first\nsecond\rthird\r\n\x1a' + b'\0' + b'first\rC3\nA1\r\nnew\n')
write('nodediff_apply', 'other_list', update_list + b'\0;Another list -- Day number 010 : 00000\r\nC5\r\n')
write('nodediff_apply', 'empty', b'')
write('nodediff_apply', 'counts', b'\r\n\r\n' + b'\0' + b'\r\nD999999999\r\nC0000000001\r\nA1')

# The list writer: a buffer size byte, then an old list and a difference
# file whose pieces fall on both sides of a small buffer's limits.
write('list_write', 'small_buffer', b'\x0f' + update_list + b'\0' + update_first
      + b'D1\r\nA2\r\n;A new header -- Day number 010 : 00000\r\n;S comment\r\nC1\r\nD1\r\nC2\r\n')
write('list_write', 'one_byte_buffer', b'\x00' + update_list + b'\0' + update_first + b'C5\r\nA1\r\nx\r\n')
write('list_write', 'large_buffer', b'\x3f' + update_list + b'\0' + update_first + b'C1\r\nA1\r\n,9,N\r\nC4\r\n')

# Archives: small ZIP archives of difference files and lists, made here.


def zip_archive(members, method=zipfile.ZIP_DEFLATED):
    out = io.BytesIO()
    with zipfile.ZipFile(out, 'w') as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, date_time=(2025, 1, 3, 4, 30, 0))
            info.compress_type = method
            z.writestr(info, data)
    return out.getvalue()


update_diff = update_first + b'C4\r\nA1\r\n,8,Node_Eight,X,Y,1-1,300\r\n'
write('archive_read', 'stored', zip_archive([('NODEDIFF.003', update_diff)], zipfile.ZIP_STORED))
write('archive_read', 'deflate', zip_archive([('nodelist.003', update_list), ('NODEDIFF.103', update_diff)]))
write('archive_read', 'bzip2', zip_archive([('NODEDIFF.010', update_diff)], zipfile.ZIP_BZIP2))
write('archive_read', 'two_of_a_kind', zip_archive([('NODEDIFF.003', update_diff), ('NODEDIFF.010', b'x\r\n')]))
write('archive_read', 'path_member', zip_archive([('../NODEDIFF.003', update_diff), ('sub/', b'')]))
write('archive_read', 'cut_short', zip_archive([('NODEDIFF.003', update_diff)])[:-30])

# Pointlists: the first byte chooses the zone of bosses without one (odd:
# zone 7). Invented lists of both forms and their deviations.
write('pointlist', 'boss_form', b'\x00' + b';A Pointlist\r\nBoss,7:9999/10\r\n'
      b',1,P,Here,Ann_Example,-Unpublished-,300,CM,IBN:p.example.org\r\nPvt,2,Q,Here,Bob_Example,-,300\r\n'
      b'Boss,7:9999/20\r\nPoint,1,R,Here,Cy_Example,-,300\r\nDown,2,S,Here,Di_Example,-,300\r\n\x1a')
write('pointlist', 'point_form', b'\x00' + b'Zone,7,Z,Here,Zed,-,300\r\nHost,9999,N,Here,Hal,-,300\r\n'
      b'Point,1,H,Here,Hap,-,300\r\n,10,T,Here,Ten,-,300\r\nPoint,3,P,Here,Tri,-,300,CM\r\n')
write('pointlist', 'deviations', b'\x01' + b'Boss,9999/10.0,Extra,Fields\n,1,P,H,A,-,300\n,1,Q,H,B,-,300\n'
      b'Boss,9999/30\n,1,L,H,C,-,300\nBoss,7:9999\n,0,X,H,D,-,300\nNonsense,1,X\nPoint,70000,X,H,E,-,300\n')
write('pointlist', 'zoneless_point_form', b'\x00' + b'Host,9999,N,H,Hal,-,300\r,10,T,H,Ten,-,300\r'
      b'Point,3,P,H,Tri,-,300\r')
