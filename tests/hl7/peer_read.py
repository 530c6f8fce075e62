"""Reads one HL7 file with python3-hl7 and prints what it holds as JSON.

Used by the peer test as an independent reader. Output: a list of segments in
order (Z-segments left out), each {"name", "fields"}; fields[k] is field k
(for MSH, MSH-k) with its text as received ("raw") and its non-empty values
after unescaping, keyed "repetition.component.subcomponent" from 1.
"""
import json
import sys

import hl7


def decode(data):
    first = data.split(b'\r', 1)[0]
    fields = first.split(b'|')
    charset = fields[17].decode('ascii', 'replace') if len(fields) > 17 else ''
    if charset.startswith('8859/1'):
        return data.decode('latin-1')
    return data.decode('utf-8')


def leaves(msg, field):
    out = {}
    if all(isinstance(x, str) for x in field):
        for r, value in enumerate(field, 1):
            if value:
                out['%d.1.1' % r] = msg.unescape(value)
        return out
    for r, rep in enumerate(field, 1):
        for c, comp in enumerate(rep, 1):
            subs = [comp] if isinstance(comp, str) else comp
            for s, sub in enumerate(subs, 1):
                if sub:
                    out['%d.%d.%d' % (r, c, s)] = msg.unescape(str(sub))
    return out


def main():
    text = decode(open(sys.argv[1], 'rb').read())
    msg = hl7.parse(text)
    result = []
    for seg in msg:
        name = str(seg[0])
        if name.startswith('Z'):
            continue
        fields = {}
        for k in range(1, len(seg)):
            raw = str(seg[k])
            if raw:
                fields[str(k)] = {'raw': raw, 'leaves': leaves(msg, seg[k])}
        result.append({'name': name, 'fields': fields})
    json.dump(result, sys.stdout, ensure_ascii=False)


main()
