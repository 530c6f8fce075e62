#!/usr/bin/python3
"""Expands hl7/HL7v24Types.txt into the HL7 v2.4 class family (namespace HL7_24).

Usage: generate_hl7_24.py <table> <output directory>
Writes HL7_24.h and HL7_24.cpp. Every class makes the table of its child
definitions once, on first use, and each of its objects reads that table.
"""
import os
import sys

OPTIONALITY = {'R': 0, 'O': 1, 'C': 2}
CE_COMPONENTS = ['ST', 'ST', 'IS', 'ST', 'ST', 'IS']
# Type names that HL7_24::varies can turn into, in the order they are compared.
VARIES_TYPES = ['AD', 'CE', 'CF', 'CK', 'CN', 'CP', 'CX', 'DT', 'ED', 'FT', 'MO', 'NM', 'PN',
                'RP', 'SN', 'ST', 'TM', 'TN', 'TS', 'TX', 'XAD', 'XCN', 'XON', 'XPN', 'XTN']


def read_table(path):
    primitives, composites, segments, messages, groups = [], [], [], [], []
    for raw in open(path, encoding='utf-8'):
        line = raw.split('#', 1)[0].split()
        if not line:
            continue
        tag, rest = line[0], line[1:]
        if tag == 'P':
            primitives += rest
        elif tag == 'C':
            name = rest[0]
            composites.append((name, [('%s.%d' % (name, i + 1), t, 0, False)
                                      for i, t in enumerate(rest[1:])]))
        elif tag == 'T':
            for number in rest:
                name = 'CE_' + number
                composites.append((name, [('%s.%d' % (name, i + 1), t, 0, False)
                                          for i, t in enumerate(CE_COMPONENTS)]))
        elif tag == 'S':
            name = rest[0]
            fields = []
            for i, spec in enumerate(rest[1:]):
                type_name, opt = spec.split(':')
                fields.append(('%s.%d' % (name, i + 1), type_name, OPTIONALITY[opt[0]],
                               opt.endswith('*')))
            segments.append((name, fields))
        elif tag in ('M', 'G'):
            name = rest[0]
            own = rest[1] if tag == 'G' else name
            children = []
            for spec in rest[2 if tag == 'G' else 1:]:
                child, type_name, opt = spec.split(':')
                children.append((child, type_name, OPTIONALITY[opt[0]], opt.endswith('*')))
            (groups if tag == 'G' else messages).append((name, own, children))
        else:
            raise SystemExit('unknown line tag: ' + tag)
    return primitives, composites, segments, messages, groups


def class_decl(name, base, extra=''):
    return ('struct %s : %s\n{\n    %s();\n'
            '    QLatin1String typeName() const override { return QLatin1String("%s"); }\n'
            '    HL7::HL7Object *create() const override { return new %s; }\n%s};\n\n'
            % (name, base, name, name, name, extra))


def constructor(name, own, children, tail=''):
    out = ['%s::%s()\n{\n' % (name, name)]
    if own is not None:
        out.append('    definition.name = QStringLiteral("%s");\n' % own)
    if children:
        # One table per class, made on first use and never destroyed: objects
        # may still be destroyed during exit after function statics are gone.
        out.append('    static const HL7::HL7ObjectDefinition *const table =\n'
                   '        new HL7::HL7ObjectDefinition[%d]{\n' % len(children))
        for index, (child, type_name, opt, rep) in enumerate(children):
            out.append('            {%d, QStringLiteral("%s"), %d, %s, &HL7::makeObject<%s>},\n'
                       % (index, child, opt, 'true' if rep else 'false', type_name))
        out.append('        };\n')
        out.append('    definitions.share(table, %d);\n' % len(children))
    out.append(tail)
    out.append('}\n\n')
    return ''.join(out)


def main():
    table, out_dir = sys.argv[1], sys.argv[2]
    primitives, composites, segments, messages, groups = read_table(table)
    h = ['// Generated from hl7/HL7v24Types.txt by hl7/generate_hl7_24.py; do not edit.\n',
         '#pragma once\n\n#include "hl7/HL7Object.h"\n\nnamespace HL7_24 {\n\n']
    for p in primitives:
        h.append('struct %s : HL7DataElement\n{\n'
                 '    QLatin1String typeName() const override { return QLatin1String("%s"); }\n'
                 '    HL7::HL7Object *create() const override { return new %s; }\n};\n\n'
                 % (p, p, p))
    h.append('/// Placeholder of a field whose type another field names (OBX.5).\n'
             'struct varies : HL7DataElement\n{\n'
             '    QLatin1String typeName() const override { return QLatin1String("varies"); }\n'
             '    HL7::HL7Object *create() const override { return new varies; }\n'
             '    void resolveType(HL7::HL7Object *source) override;\n};\n\n')
    for name, _ in composites:
        h.append(class_decl(name, 'HL7Data'))
    for name, _ in segments:
        h.append(class_decl(name, 'HL7Segment'))
    for name, _, _ in groups:
        h.append(class_decl(name, 'HL7Group'))
    for name, _, _ in messages:
        h.append(class_decl(name, 'HL7Message'))
    h.append('/// A new default data type object for an HL7 type name that varies can\n'
             '/// become, or null.\nHL7::HL7Object *createVariesType(const QString &typeName);\n\n')
    h.append('/// A new message of the named structure ("ADT_A01"), exact names of the\n'
             '/// family only (ACK included), or null.\n'
             'HL7Message *createMessageOfStructure(const QString &name);\n\n')
    h.append('} // namespace HL7_24\n')

    c = ['// Generated from hl7/HL7v24Types.txt by hl7/generate_hl7_24.py; do not edit.\n',
         '#include "hl7/HL7_24.h"\n\nnamespace HL7_24 {\n\n']
    for name, components in composites:
        c.append(constructor(name, None, components))
    for name, fields in segments:
        c.append(constructor(name, name, fields))
    for name, own, children in groups:
        c.append(constructor(name, own, children))
    for name, own, children in messages:
        c.append(constructor(name, own, children))
    c.append('HL7::HL7Object *createVariesType(const QString &typeName)\n{\n')
    for t in VARIES_TYPES:
        c.append('    if (typeName == QLatin1String("%s"))\n        return new %s;\n' % (t, t))
    c.append('    return nullptr;\n}\n\n')
    c.append('HL7Message *createMessageOfStructure(const QString &name)\n{\n')
    for name, _, _ in messages:
        c.append('    if (name == QLatin1String("%s"))\n        return new %s;\n' % (name, name))
    c.append('    return nullptr;\n}\n\n')
    c.append('void varies::resolveType(HL7::HL7Object *source)\n{\n'
             '    const QString text = source->getData();\n'
             '    HL7::HL7Object *replacement = createVariesType(text);\n'
             '    if (!replacement)\n        return;\n'
             '    replacement->definition.name = definition.name;\n'
             '    if (!owner) {\n        delete replacement;\n        return;\n    }\n'
             '    HL7::HL7Object *&slot = owner->items.at(definition.index);\n'
             '    replacement->definition = definition;\n'
             '    replacement->owner = owner;\n'
             '    slot = replacement;\n'
             '    delete this;\n}\n\n')
    c.append('} // namespace HL7_24\n')

    os.makedirs(out_dir, exist_ok=True)
    for file_name, parts in (('HL7_24.h', h), ('HL7_24.cpp', c)):
        path = os.path.join(out_dir, file_name)
        text = ''.join(parts)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)


if __name__ == '__main__':
    main()
