#!/usr/bin/python3
"""Writes the sample HL7 v2.4 messages of this folder.

The messages are our own, written by hand for the tests (invented patients).
Segments end in CR as on the wire. adt_a08_latin1.hl7 is encoded in Latin-1
and says so in MSH-18; the others are UTF-8. Run from this folder:
    /usr/bin/python3 make_samples.py
"""

SAMPLES = {
    'adt_a01.hl7': ('utf-8', [
        'MSH|^~\\&|LAB|WARD3|kelpa|SCHOOL|20240105083000+0100||ADT^A01^ADT_A01|MSG0001|P|2.4',
        'EVN|A01|20240105082900',
        'PID|1||100234^^^HOSP^MR~55501^^^INS^SS||Müller^Jürgen^K^^Dr||19700312|M|||'
        'Hauptstraße 5^^Köln^^50667^DE^H||0221-555^PRN^PH||de|M||ACC77',
        'NK1|1|Müller^Anna|SPO^Spouse|Hauptstraße 5^^Köln^^50667^DE',
        'PV1|1|I|W3^101^A^HOSP||||1234^Øster^Lars^^^Dr|||MED||||ADM|||||VISIT9',
        'OBX|1|NM|8302-2^Height^LN||178|cm|||||F',
        'OBX|2|NM|3141-9^Weight^LN||82.5|kg|||||F',
        'OBX|3|CE|ABO^Blood group^L||A^A positive^L||||||F',
        'AL1|1|DA|PEN^Penicillin^L|SV|Rash',
        'DG1|1|I10|J18.9^Pneumonia^I10||20240105|A',
        'ZPI|custom|site specific|fields',
        'IN1|1|GOLD^Gold plan|INS01|Health Fund Nord',
        'IN1|2|SUPP^Supplementary|INS02|Zusatz AG',
    ]),
    'adt_a03.hl7': ('utf-8', [
        'MSH|^~\\&|ADT|WARD1|kelpa|SCHOOL|20240110170000||ADT^A03^ADT_A03|MSG0003|P|2.4',
        'EVN|A03|20240110165500',
        'PID|1||200111^^^HOSP^MR||Dubois^Élodie||19881120|F',
        'PV1|1|I|W1^12^B||||||||||||||||V200|||||||||||||||||||||||||20240101|20240110',
        'DG1|1|I10|K35.8^Appendicitis^I10||20240102|F',
    ]),
    'adt_a04.hl7': ('utf-8', [
        'MSH|^~\\&|REG|FRONT|kelpa|SCHOOL|20240111090000||ADT^A04|MSG0004|P|2.4',
        'EVN|A04|20240111085900',
        'PID|1||300222^^^HOSP^MR||Nowak^Zofia^Maria||20010704|F',
        'PV1|1|O|CLINIC^^^HOSP',
    ]),
    'adt_a08.hl7': ('utf-8', [
        'MSH|^~\\&|ADT|WARD2|kelpa|SCHOOL|20240112101010||ADT^A08^ADT_A01|MSG0008|P|2.4',
        'EVN|A08|20240112101000',
        'PID|1||400333^^^HOSP^MR||Smith\\F\\Jones^Mary\\S\\Ann^\\T\\x\\R\\y||19650201|F|||'
        '1 Path\\E\\Way^^Leeds',
        'PV1|1|I|W2^5^A',
        'OBX|1|ST|NOTE^Note^L||Pipe \\F\\ caret \\S\\ tilde \\R\\ amp \\T\\ slash \\E\\||||||F',
    ]),
    'adt_a08_latin1.hl7': ('latin-1', [
        'MSH|^~\\&|ADT|WARD2|kelpa|SCHOOL|20240112101010||ADT^A08^ADT_A01|MSG0009|P|2.4'
        '||||||8859/1',
        'EVN|A08|20240112101000',
        'PID|1||400334^^^HOSP^MR||Ødegård^Søren||19650201|M',
        'PV1|1|I|W2^6^A',
    ]),
    'adt_a17.hl7': ('utf-8', [
        'MSH|^~\\&|ADT|WARD4|kelpa|SCHOOL|20240113120000||ADT^A17^ADT_A17|MSG0017|P|2.4',
        'EVN|A17|20240113115900',
        'PID|1||500001^^^HOSP^MR||First^Patient||19500101|M',
        'PV1|1|I|W4^1^A',
        'OBX|1|NM|HR^Heart rate^L||72|/min|||||F',
        'PID|2||500002^^^HOSP^MR||Second^Patient||19600202|F',
        'PV1|2|I|W4^2^B',
        'OBX|1|NM|HR^Heart rate^L||80|/min|||||F',
    ]),
    'adt_a39.hl7': ('utf-8', [
        'MSH|^~\\&|ADT|REC|kelpa|SCHOOL|20240114080000||ADT^A39^ADT_A39|MSG0039|P|2.4',
        'EVN|A39|20240114075900',
        'PID|1||600001^^^HOSP^MR||Keep^One',
        'MRG|600091^^^HOSP^MR',
        'PID|2||600002^^^HOSP^MR||Keep^Two',
        'MRG|600092^^^HOSP^MR',
        'PV1|1|O|CLINIC',
    ]),
}

for name, (encoding, lines) in SAMPLES.items():
    with open(name, 'wb') as f:
        f.write('\r'.join(lines).encode(encoding) + b'\r')
