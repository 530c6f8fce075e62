"""Sends HL7 messages with python3-hl7's MLLP client and holds the connection.

    /usr/bin/python3 mllp_hold.py <port> [message file ...]

Connects to 127.0.0.1:<port>, prints "connected", sends each file's message
(segments separated by CR; line ends at the end are dropped) and prints its
acknowledgement's MSA segment, one line each ("MSA|AA|123"), then prints
"holding" and keeps the connection open until its standard input ends.
"""
import sys

from hl7.client import MLLPClient


def main():
    port = int(sys.argv[1])
    with MLLPClient('127.0.0.1', port) as client:
        print('connected', flush=True)
        for name in sys.argv[2:]:
            text = open(name, 'rb').read().rstrip(b'\r\n')
            answer = client.send_message(text)
            msa = [s for s in answer.decode('utf-8', 'replace').strip('\x0b\x1c\r').split('\r')
                   if s.startswith('MSA')]
            print(msa[0] if msa else 'no MSA', flush=True)
        print('holding', flush=True)
        sys.stdin.read()
    print('closed', flush=True)


if __name__ == '__main__':
    main()
