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
    <name>SUMOExportDlg</name>
    <message>
        <source>Export to SUMO</source>
        <translation>Экспорт в SUMO</translation>
    </message>
    <message>
        <source>Directory for export:</source>
        <translation>Каталог для экспорта:</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Source format</source>
        <translation>Исходный формат</translation>
    </message>
    <message>
        <source>Native format</source>
        <translation>Собственный формат</translation>
    </message>
    <message>
        <source>Use double processing for source format</source>
        <translation>Двойная обработка исходного формата</translation>
    </message>
    <message>
        <source>Use demand matrix</source>
        <translation>Использовать матрицу корреспонденций</translation>
    </message>
    <message>
        <source>Available matrices:</source>
        <translation>Доступные матрицы:</translation>
    </message>
    <message>
        <source>Use pedestrian matrix</source>
        <translation>Использовать пешеходную матрицу</translation>
    </message>
    <message>
        <source>Use measurement data</source>
        <translation>Использовать данные измерений</translation>
    </message>
    <message>
        <source>SUMO executable</source>
        <translation>Исполняемый файл SUMO</translation>
    </message>
    <message>
        <source>Root directory:</source>
        <translation>Корневой каталог:</translation>
    </message>
    <message>
        <source>Start SUMO after export</source>
        <translation>Запустить SUMO после экспорта</translation>
    </message>
    <message>
        <source>Use sumoqvarda</source>
        <translation>Использовать sumoqvarda</translation>
    </message>
    <message>
        <source>Experiment start time:</source>
        <translation>Время начала эксперимента:</translation>
    </message>
    <message>
        <source>Route files:</source>
        <translation>Файлы маршрутов:</translation>
    </message>
    <message>
        <source>Additional files:</source>
        <translation>Дополнительные файлы:</translation>
    </message>
    <message>
        <source>Additional SUMO command line string:</source>
        <translation>Дополнительная командная строка SUMO:</translation>
    </message>
    <message>
        <source>Additional sumoqvarda command line string:</source>
        <translation>Дополнительная командная строка sumoqvarda:</translation>
    </message>
    <message>
        <source>TL configuration directory:</source>
        <translation>Каталог конфигурации светофоров:</translation>
    </message>
    <message>
        <source>TL list:</source>
        <translation>Список светофоров:</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>dorudedave not found in system paths nor application directory</source>
        <translation>dorudedave не найден ни в системных путях, ни в каталоге приложения</translation>
    </message>
    <message>
        <source>Field must be non empty</source>
        <translation>Поле не должно быть пустым</translation>
    </message>
    <message>
        <source>This directory not exist</source>
        <translation>Этот каталог не существует</translation>
    </message>
    <message>
        <source>Root directory not contain %1 file</source>
        <translation>Корневой каталог не содержит файл %1</translation>
    </message>
    <message>
        <source>Select directory</source>
        <translation>Выберите каталог</translation>
    </message>
    <message>
        <source>Selected matrix has no edges</source>
        <translation>В выбранной матрице нет дуг</translation>
    </message>
    <message>
        <source>Selected matrix has invalid edge names</source>
        <translation>В выбранной матрице неверные имена дуг</translation>
    </message>
    <message>
        <source>Selected matrix has no content</source>
        <translation>В выбранной матрице нет содержимого</translation>
    </message>
    <message>
        <source>In selected matrix content has invalid size</source>
        <translation>Содержимое выбранной матрицы имеет неверный размер</translation>
    </message>
    <message>
        <source>In selected matrix content has invalid values</source>
        <translation>Содержимое выбранной матрицы имеет неверные значения</translation>
    </message>
    <message>
        <source>Error create export directory</source>
        <translation>Ошибка создания каталога экспорта</translation>
    </message>
    <message>
        <source>Selected matrix has no lanes</source>
        <translation>В выбранной матрице нет полос</translation>
    </message>
    <message>
        <source>Selected matrix has invalid lane names</source>
        <translation>В выбранной матрице неверные имена полос</translation>
    </message>
    <message>
        <source>Lane %1 not have TAZ</source>
        <translation>Полоса %1 не имеет транспортного района</translation>
    </message>
    <message>
        <source>The pedestrian matrix could not be written to %1: no pedestrian trips are made</source>
        <translation>Пешеходную матрицу не удалось записать в %1: пешеходные поездки не созданы</translation>
    </message>
    <message>
        <source>%1 was not found: no pedestrian trips are made</source>
        <translation>%1 не найден: пешеходные поездки не созданы</translation>
    </message>
    <message>
        <source>od2trips errors</source>
        <translation>Ошибки od2trips</translation>
    </message>
    <message>
        <source>The SUMO root directory is not valid (%1): neither netconvert nor a simulation was run</source>
        <translation>Корневой каталог SUMO неверен (%1): ни netconvert, ни моделирование не запускались</translation>
    </message>
    <message>
        <source>netconvert errors</source>
        <translation>Ошибки netconvert</translation>
    </message>
    <message>
        <source>The command line holds a line break or another control character; no launcher script written</source>
        <translation>Командная строка содержит перевод строки или другой управляющий символ; сценарий запуска не записан</translation>
    </message>
    <message>
        <source>The program could not be started: %1</source>
        <translation>Программу не удалось запустить: %1</translation>
    </message>
    <message>
        <source>The program did not end within %1 ms and was stopped</source>
        <translation>Программа не завершилась за %1 мс и была остановлена</translation>
    </message>
    <message>
        <source>The program crashed</source>
        <translation>Программа завершилась аварийно</translation>
    </message>
    <message>
        <source>The program ended with exit code %1</source>
        <translation>Программа завершилась с кодом %1</translation>
    </message>
</context>
</TS>
