<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Test translation; the test compiles it with lrelease. -->
<TS version="2.1" language="eo">
<context>
    <name>TestTranslation</name>
    <message>
        <source>Next page</source>
        <translation>Sekva paĝo</translation>
    </message>
</context>
</TS>
