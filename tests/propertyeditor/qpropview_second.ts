<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ObjectEditorTree</name>
    <message>
        <source>Object</source>
        <translation>Objekt</translation>
    </message>
</context>
</TS>
