<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>DragDropMarker</name>
    <message>
        <source>Control marker</source>
        <translation>Управляющий маркер</translation>
    </message>
</context>
<context>
    <name>NetEdit</name>
    <message>
        <source>Save granule</source>
        <translation>Сохранить гранулу</translation>
    </message>
    <message>
        <source>kavrel files (*.kvl);;Full geometry network files (*.kvlf);;All files (*.*)</source>
        <translation>Файлы kavrel (*.kvl);;Файлы сети с полной геометрией (*.kvlf);;Все файлы (*.*)</translation>
    </message>
    <message>
        <source>Error saving granule to %1: %2</source>
        <translation>Ошибка сохранения гранулы в %1: %2</translation>
    </message>
    <message>
        <source>Invalid lane %1 for edge %2</source>
        <translation>Неверная полоса %1 для ребра %2</translation>
    </message>
</context>
<context>
    <name>NetEditPrivate</name>
    <message>
        <source>Allow</source>
        <translation>Разрешить</translation>
    </message>
    <message>
        <source>Allow only</source>
        <translation>Разрешить только</translation>
    </message>
    <message>
        <source>Disallow only</source>
        <translation>Запретить только</translation>
    </message>
    <message>
        <source>Disallow all</source>
        <translation>Запретить все</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>По умолчанию</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Insert node</source>
        <translation>Вставить узел</translation>
    </message>
    <message>
        <source>Unite %1 nodes</source>
        <translation>Объединить узлы (%1)</translation>
    </message>
    <message>
        <source>Move detector group %1</source>
        <translation>Переместить группу детекторов %1</translation>
    </message>
    <message>
        <source>Change connection %1</source>
        <translation>Изменить соединение %1</translation>
    </message>
    <message>
        <source>Change crosswalk %1</source>
        <translation>Изменить пешеходный переход %1</translation>
    </message>
</context>
</TS>
