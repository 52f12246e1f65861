<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CompositeDetector</name>
    <message>
        <source>Invalid edge %1 in composite detecor</source>
        <translation>Неверная дуга %1 в составном детекторе</translation>
    </message>
</context>
<context>
    <name>Connection</name>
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
    <name>CrossWalk</name>
    <message>
        <source>junction &apos;%1&apos; not exist</source>
        <translation>перекрёсток &apos;%1&apos; не существует</translation>
    </message>
    <message>
        <source>lane &apos;%1&apos; not exist</source>
        <translation>полоса &apos;%1&apos; не существует</translation>
    </message>
    <message>
        <source>&apos;%1&apos; attribute not defined or has invalid format</source>
        <translation>атрибут &apos;%1&apos; не задан или имеет неверный формат</translation>
    </message>
</context>
<context>
    <name>CustomObject</name>
    <message>
        <source>%1: property &apos;%2&apos; cannot be written, its name is no XML name</source>
        <translation>%1: свойство &apos;%2&apos; нельзя записать, его имя не является именем XML</translation>
    </message>
    <message>
        <source>elements nested deeper than %1 levels</source>
        <translation>элементы вложены глубже %1 уровней</translation>
    </message>
    <message>
        <source>invalid stream state</source>
        <translation>недопустимое состояние потока</translation>
    </message>
</context>
<context>
    <name>DetectorGroup</name>
    <message>
        <source>no detector name</source>
        <translation>не задано имя детектора</translation>
    </message>
    <message>
        <source>Detector group cannot be loaded without parent</source>
        <translation>Группу детекторов нельзя загрузить без родителя</translation>
    </message>
    <message>
        <source>Detector group %1 contains not existing detector %2</source>
        <translation>Группа детекторов %1 содержит несуществующий детектор %2</translation>
    </message>
</context>
<context>
    <name>Edge</name>
    <message>
        <source>node &apos;%1&apos; not exist</source>
        <translation>узел &apos;%1&apos; не существует</translation>
    </message>
</context>
<context>
    <name>Granule</name>
    <message>
        <source>no node name</source>
        <translation>не задано имя узла</translation>
    </message>
    <message>
        <source>node %1 not exist</source>
        <translation>узел %1 не существует</translation>
    </message>
</context>
<context>
    <name>Kavrel</name>
    <message>
        <source>item with id %1 already exist in network</source>
        <translation>объект с идентификатором %1 уже есть в сети</translation>
    </message>
    <message>
        <source>a network document has no document type declaration (DTD)</source>
        <translation>в документе сети нет объявления типа документа (DTD)</translation>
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
        <source>Joining the document would leave a network that cannot be read again: %1</source>
        <translation>После объединения с документом сеть нельзя было бы прочитать снова: %1</translation>
    </message>
    <message>
        <source>Loading breaked</source>
        <translation>Загрузка прервана</translation>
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
        <source>%1: property &apos;%2&apos; cannot be written, its name is no XML name</source>
        <translation>%1: свойство &apos;%2&apos; нельзя записать, его имя не является именем XML</translation>
    </message>
    <message>
        <source>Error saving file %1: %2</source>
        <translation>Ошибка сохранения файла %1: %2</translation>
    </message>
    <message>
        <source>Object with id=%1 already exist</source>
        <translation>Объект с id=%1 уже существует</translation>
    </message>
    <message>
        <source>Invalid new id &apos;%1&apos; for object with id=%2</source>
        <translation>Неверный новый id &apos;%1&apos; для объекта с id=%2</translation>
    </message>
    <message>
        <source>Edge must not be NULL</source>
        <translation>Дуга не должна быть NULL</translation>
    </message>
    <message>
        <source>Edge %1 must have a start and an end node</source>
        <translation>У дуги %1 должны быть начальный и конечный узлы</translation>
    </message>
    <message>
        <source>Distance for insertion must be in [0;%1)</source>
        <translation>Расстояние для вставки должно быть в [0;%1)</translation>
    </message>
    <message>
        <source>Unable to create connection: </source>
        <translation>Невозможно создать соединение: </translation>
    </message>
    <message>
        <source>both nodes in connection must be &apos;DeadEnd&apos; type</source>
        <translation>оба узла соединения должны быть типа &apos;DeadEnd&apos;</translation>
    </message>
    <message>
        <source>both nodes in connection must be included only in one edge</source>
        <translation>каждый из узлов соединения должен входить только в одну дугу</translation>
    </message>
    <message>
        <source>both edges included in nodes must end with junction</source>
        <translation>обе дуги этих узлов должны заканчиваться перекрёстком</translation>
    </message>
    <message>
        <source>Edges %1 and %2 must have same count of lanes</source>
        <translation>Дуги %1 и %2 должны иметь одинаковое число полос</translation>
    </message>
    <message>
        <source>&apos;from&apos; and &apos;to&apos;&apos; edges must not be NULL</source>
        <translation>дуги &apos;from&apos; и &apos;to&apos; не должны быть NULL</translation>
    </message>
    <message>
        <source>Edges %1 and %2 not connected</source>
        <translation>Дуги %1 и %2 не соединены</translation>
    </message>
    <message>
        <source>Route between %1 and %2 not exits</source>
        <translation>Маршрута между %1 и %2 не существует</translation>
    </message>
    <message>
        <source>Routes not created: no memory for the route matrix of %1 edges</source>
        <translation>Маршруты не созданы: нет памяти для матрицы маршрутов из %1 дуг</translation>
    </message>
    <message>
        <source>%1 (row %2, column %3): </source>
        <translation>%1 (строка %2, столбец %3): </translation>
    </message>
    <message>
        <source>Signal group list must contain more than two items</source>
        <translation>Список сигнальных групп должен содержать больше двух элементов</translation>
    </message>
</context>
<context>
    <name>NetObject</name>
    <message>
        <source>%1: property &apos;%2&apos; cannot be written, its name is no XML name</source>
        <translation>%1: свойство &apos;%2&apos; нельзя записать, его имя не является именем XML</translation>
    </message>
</context>
<context>
    <name>Node</name>
    <message>
        <source>node type &apos;%1&apos; is unknown</source>
        <translation>тип узла &apos;%1&apos; неизвестен</translation>
    </message>
</context>
<context>
    <name>PriorityDetector</name>
    <message>
        <source>detector &apos;%1&apos; not exist</source>
        <translation>детектор &apos;%1&apos; не существует</translation>
    </message>
</context>
<context>
    <name>Route</name>
    <message>
        <source>Route contain less two edges</source>
        <translation>Маршрут содержит меньше двух дуг</translation>
    </message>
    <message>
        <source>Invalid edge directions count</source>
        <translation>Неверное число направлений дуг</translation>
    </message>
    <message>
        <source>Invalid edge %1 in route</source>
        <translation>Неверная дуга %1 в маршруте</translation>
    </message>
    <message>
        <source>Edges %1 and %2 not connected in route</source>
        <translation>Дуги %1 и %2 не соединены в маршруте</translation>
    </message>
</context>
<context>
    <name>SUMONet</name>
    <message>
        <source>Error save edge file %1: %2</source>
        <translation>Ошибка сохранения файла дуг %1: %2</translation>
    </message>
    <message>
        <source>Error save network file %1: %2</source>
        <translation>Ошибка сохранения файла сети %1: %2</translation>
    </message>
    <message>
        <source>Error save gui settings file %1: %2</source>
        <translation>Ошибка сохранения файла настроек интерфейса %1: %2</translation>
    </message>
    <message>
        <source>Error save project file %1: %2</source>
        <translation>Ошибка сохранения файла проекта %1: %2</translation>
    </message>
    <message>
        <source>Error save node file %1: %2</source>
        <translation>Ошибка сохранения файла узлов %1: %2</translation>
    </message>
    <message>
        <source>Error open net file %1: %2</source>
        <translation>Ошибка открытия файла сети %1: %2</translation>
    </message>
    <message>
        <source>a SUMO network has no document type declaration (DTD)</source>
        <translation>в сети SUMO нет объявления типа документа (DTD)</translation>
    </message>
    <message>
        <source>the file holds no SUMO network</source>
        <translation>в файле нет сети SUMO</translation>
    </message>
    <message>
        <source>Error read net file %1 (row %2, column %3): %4</source>
        <translation>Ошибка чтения файла сети %1 (строка %2, столбец %3): %4</translation>
    </message>
</context>
<context>
    <name>SUMONetPrivate</name>
    <message>
        <source>Error save detector file %1: %2</source>
        <translation>Ошибка сохранения файла детекторов %1: %2</translation>
    </message>
    <message>
        <source>Error save taz file %1: %2</source>
        <translation>Ошибка сохранения файла районов %1: %2</translation>
    </message>
    <message>
        <source>Error save bus stops file %1: %2</source>
        <translation>Ошибка сохранения файла остановок %1: %2</translation>
    </message>
    <message>
        <source>Error save routes file %1: %2</source>
        <translation>Ошибка сохранения файла маршрутов %1: %2</translation>
    </message>
    <message>
        <source>Error save tlDef file %1: %2</source>
        <translation>Ошибка сохранения файла программ светофоров %1: %2</translation>
    </message>
</context>
<context>
    <name>SignalGroup</name>
    <message>
        <source>Invalid connection %1</source>
        <translation>Неверное соединение %1</translation>
    </message>
    <message>
        <source>Invalid crosswalk %1</source>
        <translation>Неверный пешеходный переход %1</translation>
    </message>
</context>
<context>
    <name>WalkingArea</name>
    <message>
        <source>stopline &apos;%1&apos; not found</source>
        <translation>стоп-линия &apos;%1&apos; не найдена</translation>
    </message>
    <message>
        <source>crosswalk &apos;%1&apos; not found</source>
        <translation>пешеходный переход &apos;%1&apos; не найден</translation>
    </message>
    <message>
        <source>lane &apos;%1&apos; not found</source>
        <translation>полоса &apos;%1&apos; не найдена</translation>
    </message>
</context>
</TS>
