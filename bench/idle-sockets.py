#!/usr/bin/env python3
"""Keeps COUNT idle connections open to 127.0.0.1:PORT (sending nothing) until killed, reopening any the
server closes, so that idle clients hold workers for the whole measurement.
Usage: bench/idle-sockets.py PORT COUNT"""
import select
import socket
import sys
import time

port, count = int(sys.argv[1]), int(sys.argv[2])
sockets = []
while True:
    readable, _, _ = select.select(sockets, [], [], 0)
    for closed in readable:  # an idle socket only turns readable when the server closes it
        sockets.remove(closed)
        closed.close()
    while len(sockets) < count:
        try:
            sockets.append(socket.create_connection(("127.0.0.1", port), timeout=2))
        except OSError:
            break
    time.sleep(0.2)
