<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Kavrela::CustomObject</name>
    <message>
        <source>invalid stream state</source>
        <translation>недопустимое состояние потока</translation>
    </message>
    <message>
        <source>Custom object</source>
        <translation>Пользовательский объект</translation>
    </message>
</context>
<context>
    <name>Kavrela::Network</name>
    <message>
        <source>item with id %1 already exist in network</source>
        <translation>объект с идентификатором %1 уже есть в сети</translation>
    </message>
    <message>
        <source>%1 (row %2, column %3): </source>
        <translation>%1 (строка %2, столбец %3): </translation>
    </message>
</context>
</TS>
