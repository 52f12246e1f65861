<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>ObjectEditorTree</name>
    <message>
        <source>Object</source>
        <translation>Объект</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Значение</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>[List]</source>
        <translation>[Список]</translation>
    </message>
    <message>
        <source>[Map]</source>
        <translation>[Словарь]</translation>
    </message>
    <message>
        <source>[Object]</source>
        <translation>[Объект]</translation>
    </message>
    <message>
        <source>[Null Object]</source>
        <translation>[Пустой объект]</translation>
    </message>
    <message>
        <source>Expand all</source>
        <translation>Развернуть все</translation>
    </message>
    <message>
        <source>Collapse all</source>
        <translation>Свернуть все</translation>
    </message>
    <message>
        <source>Add property</source>
        <translation>Добавить свойство</translation>
    </message>
    <message>
        <source>Remove property</source>
        <translation>Удалить свойство</translation>
    </message>
    <message>
        <source>Adding new property</source>
        <translation>Добавление нового свойства</translation>
    </message>
    <message>
        <source>Property name:</source>
        <translation>Имя свойства:</translation>
    </message>
    <message>
        <source>Property type:</source>
        <translation>Тип свойства:</translation>
    </message>
    <message>
        <source>Property value:</source>
        <translation>Значение свойства:</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>предупреждение</translation>
    </message>
    <message>
        <source>Object for property not selected</source>
        <translation>Не выбран объект для свойства</translation>
    </message>
    <message>
        <source>Property name cannot be empty</source>
        <translation>Имя свойства не может быть пустым</translation>
    </message>
    <message>
        <source>You must select property type</source>
        <translation>Необходимо выбрать тип свойства</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Удаление</translation>
    </message>
    <message>
        <source>Do you want to delete property %1?</source>
        <translation>Удалить свойство %1?</translation>
    </message>
    <message>
        <source>Do you want to delete properties (%1)?</source>
        <translation>Удалить свойства (%1)?</translation>
    </message>
</context>
</TS>
