#!/usr/bin/env bash
# Writes a synthetic nodelist of about the given number of megabytes to
# standard output, in the real format: zones of regions of nets, hubs and
# nodes of every kind, comments, CR LF line ends, a closing Ctrl-Z. Every
# 110 MB give about 1.6 million index records. Used by the benchmarks.
#
#   bench/synthetic_nodelist.sh megabytes > NODELIST.123
set -euo pipefail
awk -v target=$(( ${1:?megabytes} * 1024 * 1024 )) 'BEGIN {
  ORS = "\r\n"; size = 0; n = 0
  kinds[0] = ""; kinds[1] = ""; kinds[2] = "Pvt"; kinds[3] = ""; kinds[4] = "Hold";
  kinds[5] = ""; kinds[6] = "Down"; kinds[7] = ""
  print ";A Synthetic nodelist for the KELMORN benchmark -- Day number 123 : 00000"
  for (zone = 1; size < target; zone++) {
    line = sprintf("Zone,%d,Zone_%d_Gate,Somewhere,Zone_Coordinator,%d-800-555-0000,9600,CM,XA", zone, zone, zone)
    print line; size += length(line) + 2
    for (region = 1; region <= 40 && size < target; region++) {
      line = sprintf("Region,%d,Region_%d,Somewhere,Regional_Coordinator,%d-%d-555-0000,9600,CM", zone * 100 + region, region, zone, region)
      print line; size += length(line) + 2
      for (net = 1; net <= 30 && size < target; net++) {
        netno = region * 100 + net
        print ";S Net " netno; size += 8 + length(netno)
        line = sprintf("Host,%d,Net_%d_Host,City_%d,Net_Coordinator,%d-%d-555-%04d,9600,CM,XA,V32B", netno, netno, net, zone, region, net)
        print line; size += length(line) + 2
        for (node = 1; node <= 60 && size < target; node++) {
          kind = (node % 20 == 1) ? "Hub" : kinds[(node + net) % 8]
          phone = (kind == "Pvt") ? "-Unpublished-" : sprintf("%d-%d-555-%04d", zone, region, node)
          line = sprintf("%s,%d,BBS_%d_%d,City_%d,Sysop_Name_%d,%s,%d,XA,V32B,V42B", kind, node, netno, node, net, node, phone, (node % 3) ? 14400 : 2400)
          print line; size += length(line) + 2
        }
      }
    }
  }
  printf "%c", 26
}'
