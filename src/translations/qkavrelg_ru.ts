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
    <name>ODMatrixDlg</name>
    <message>
        <source>Demand matrix</source>
        <translation>Матрица корреспонденций</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Имя:</translation>
    </message>
    <message>
        <source>Calculate from measurement data</source>
        <translation>Расчёт по данным измерений</translation>
    </message>
    <message>
        <source>Group of days:</source>
        <translation>Группа дней:</translation>
    </message>
    <message>
        <source>For time:</source>
        <translation>На время:</translation>
    </message>
    <message>
        <source>Calculate</source>
        <translation>Рассчитать</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Selected matrix contains invalid edges</source>
        <translation>Выбранная матрица содержит неверные дуги</translation>
    </message>
    <message>
        <source>In selected matrix content has invalid size</source>
        <translation>Содержимое выбранной матрицы имеет неверный размер</translation>
    </message>
    <message>
        <source>Show on screen</source>
        <translation>Показать на экране</translation>
    </message>
    <message>
        <source>Hide items without name</source>
        <translation>Скрыть элементы без имени</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>You must specify matrix name</source>
        <translation>Необходимо указать имя матрицы</translation>
    </message>
</context>
<context>
    <name>PedestrianMatrixDlg</name>
    <message>
        <source>Pedestrian matrix</source>
        <translation>Матрица пешеходных потоков</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Имя:</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Selected matrix contains invalid lanes</source>
        <translation>Выбранная матрица содержит неверные полосы</translation>
    </message>
    <message>
        <source>In selected matrix content has invalid size</source>
        <translation>Содержимое выбранной матрицы имеет неверный размер</translation>
    </message>
    <message>
        <source>Show on screen</source>
        <translation>Показать на экране</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>You must specify matrix name</source>
        <translation>Необходимо указать имя матрицы</translation>
    </message>
</context>
</TS>
