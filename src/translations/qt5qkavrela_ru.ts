<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>Kavrela::Connection</name>
    <message>
        <source>Connection</source>
        <translation>Соединение полос</translation>
    </message>
    <message>
        <source>lane &apos;%1&apos; not exist</source>
        <translation>полоса &apos;%1&apos; не существует</translation>
    </message>
    <message>
        <source>lane &apos;%1&apos; has no stopline</source>
        <translation>у полосы &apos;%1&apos; нет стоп-линии</translation>
    </message>
    <message>
        <source>lane &apos;%1&apos; has no startline</source>
        <translation>у полосы &apos;%1&apos; нет стартовой линии</translation>
    </message>
</context>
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
    <name>Kavrela::Edge</name>
    <message>
        <source>Edge</source>
        <translation>Участок дороги</translation>
    </message>
    <message>
        <source>node &apos;%1&apos; not exist</source>
        <translation>узел &apos;%1&apos; не существует</translation>
    </message>
</context>
<context>
    <name>Kavrela::Lane</name>
    <message>
        <source>Lane</source>
        <translation>Полоса</translation>
    </message>
</context>
<context>
    <name>Kavrela::Node</name>
    <message>
        <source>Node</source>
        <translation>Узел</translation>
    </message>
</context>
<context>
    <name>Kavrela::Stopline</name>
    <message>
        <source>Stopline</source>
        <translation>Стоп-линия</translation>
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
