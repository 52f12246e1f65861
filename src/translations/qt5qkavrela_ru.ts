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
    <message>
        <source>Error open file %1: %2</source>
        <translation>Ошибка открытия файла %1: %2</translation>
    </message>
    <message>
        <source>Error xml row %1, column %2: %3</source>
        <translation>Ошибка xml в строке %1, столбце %2: %3</translation>
    </message>
    <message>
        <source>%1 - invalid version</source>
        <translation>%1 - неверная версия</translation>
    </message>
    <message>
        <source>%1 - unsupported network version</source>
        <translation>%1 - неподдерживаемая версия сети</translation>
    </message>
    <message>
        <source>Loading breaked</source>
        <translation>Загрузка прервана</translation>
    </message>
    <message>
        <source>Error saving file %1: %2</source>
        <translation>Ошибка сохранения файла %1: %2</translation>
    </message>
    <message>
        <source>&apos;other&apos; is NULL</source>
        <translation>&apos;other&apos; равен NULL</translation>
    </message>
    <message>
        <source>joining with self</source>
        <translation>объединение с самим собой</translation>
    </message>
    <message>
        <source>Object with id=%1 already exist</source>
        <translation>Объект с id=%1 уже существует</translation>
    </message>
</context>
<context>
    <name>Kavrela::PolygonObject</name>
    <message>
        <source>Polygon</source>
        <translation>Полигон</translation>
    </message>
</context>
</TS>
