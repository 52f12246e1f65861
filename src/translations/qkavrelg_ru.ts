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
        <source>Loading project</source>
        <translation>Загрузка проекта</translation>
    </message>
    <message>
        <source>Show on map</source>
        <translation>Показать на карте</translation>
    </message>
    <message>
        <source>Show on tree</source>
        <translation>Показать в дереве</translation>
    </message>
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
    <message>
        <source>Connection alreay exists</source>
        <translation>Соединение уже существует</translation>
    </message>
    <message>
        <source>Detector for the group must be owned by Lane</source>
        <translation>Детектор для группы должен принадлежать полосе</translation>
    </message>
    <message>
        <source>You can not add detector from different edge to group</source>
        <translation>Нельзя добавить в группу детектор с другого ребра</translation>
    </message>
    <message>
        <source>Detector groups %1 and %2 already connected</source>
        <translation>Группы детекторов %1 и %2 уже соединены</translation>
    </message>
    <message>
        <source>Detector groups %1 or %2 has no owned by edge</source>
        <translation>Группа детекторов %1 или %2 не принадлежит ребру</translation>
    </message>
    <message>
        <source>Invalid direction for composite detector</source>
        <translation>Неверное направление составного детектора</translation>
    </message>
    <message>
        <source>Can&apos;t find junction for given lanes</source>
        <translation>Не найден перекрёсток для заданных полос</translation>
    </message>
    <message>
        <source>Finish the route?</source>
        <translation>Завершить маршрут?</translation>
    </message>
</context>
<context>
    <name>NetEditPrivate</name>
    <message>
        <source>Node</source>
        <translation>Узел</translation>
    </message>
    <message>
        <source>Nodes</source>
        <translation>Узлы</translation>
    </message>
    <message>
        <source>nodes</source>
        <translation>узлы</translation>
    </message>
    <message>
        <source>edges</source>
        <translation>дуги</translation>
    </message>
    <message>
        <source>lanes</source>
        <translation>полосы</translation>
    </message>
    <message>
        <source>Edge</source>
        <translation>Дуга</translation>
    </message>
    <message>
        <source>Edges</source>
        <translation>Дуги</translation>
    </message>
    <message>
        <source>Lane</source>
        <translation>Полоса</translation>
    </message>
    <message>
        <source>Lanes</source>
        <translation>Полосы</translation>
    </message>
    <message>
        <source>Stoplines</source>
        <translation>Стоп-линии</translation>
    </message>
    <message>
        <source>Stopline</source>
        <translation>Стоп-линия</translation>
    </message>
    <message>
        <source>stoplines</source>
        <translation>стоп-линии</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>Соединение</translation>
    </message>
    <message>
        <source>Connections</source>
        <translation>Соединения</translation>
    </message>
    <message>
        <source>connections</source>
        <translation>соединения</translation>
    </message>
    <message>
        <source>CrossWalk</source>
        <translation>Пешеходный переход</translation>
    </message>
    <message>
        <source>crosswalks</source>
        <translation>пешеходные переходы</translation>
    </message>
    <message>
        <source>Phase</source>
        <translation>Фаза</translation>
    </message>
    <message>
        <source>Phases</source>
        <translation>Фазы</translation>
    </message>
    <message>
        <source>Split</source>
        <translation>Разделитель</translation>
    </message>
    <message>
        <source>Splits</source>
        <translation>Разделители</translation>
    </message>
    <message>
        <source>splits</source>
        <translation>разделители</translation>
    </message>
    <message>
        <source>name</source>
        <translation>имя</translation>
    </message>
    <message>
        <source>forward</source>
        <translation>прямое</translation>
    </message>
    <message>
        <source>forwardLanes</source>
        <translation>полосы в прямом направлении</translation>
    </message>
    <message>
        <source>backwardLanes</source>
        <translation>полосы в обратном направлении</translation>
    </message>
    <message>
        <source>width</source>
        <translation>ширина</translation>
    </message>
    <message>
        <source>length</source>
        <translation>длина</translation>
    </message>
    <message>
        <source>offset</source>
        <translation>смещение</translation>
    </message>
    <message>
        <source>distance</source>
        <translation>расстояние</translation>
    </message>
    <message>
        <source>type</source>
        <translation>тип</translation>
    </message>
    <message>
        <source>allowed</source>
        <translation>разрешено</translation>
    </message>
    <message>
        <source>disallowed</source>
        <translation>запрещено</translation>
    </message>
    <message>
        <source>Route</source>
        <translation>Маршрут</translation>
    </message>
    <message>
        <source>Routes</source>
        <translation>Маршруты</translation>
    </message>
    <message>
        <source>routes</source>
        <translation>маршруты</translation>
    </message>
    <message>
        <source>Detector</source>
        <translation>Детектор</translation>
    </message>
    <message>
        <source>Detectors</source>
        <translation>Детекторы</translation>
    </message>
    <message>
        <source>detectors</source>
        <translation>детекторы</translation>
    </message>
    <message>
        <source>Marking</source>
        <translation>Разметка</translation>
    </message>
    <message>
        <source>Markers</source>
        <translation>Маркеры</translation>
    </message>
    <message>
        <source>markers</source>
        <translation>маркеры</translation>
    </message>
    <message>
        <source>Granule</source>
        <translation>Гранула</translation>
    </message>
    <message>
        <source>granule</source>
        <translation>гранула</translation>
    </message>
    <message>
        <source>Granules</source>
        <translation>Гранулы</translation>
    </message>
    <message>
        <source>items</source>
        <translation>элементы</translation>
    </message>
    <message>
        <source>phase</source>
        <translation>фаза</translation>
    </message>
    <message>
        <source>radius</source>
        <translation>радиус</translation>
    </message>
    <message>
        <source>Crosswalks</source>
        <translation>Пешеходные переходы</translation>
    </message>
    <message>
        <source>Walking areas</source>
        <translation>Пешеходные зоны</translation>
    </message>
    <message>
        <source>walking areas</source>
        <translation>пешеходные зоны</translation>
    </message>
    <message>
        <source>Walking area</source>
        <translation>Пешеходная зона</translation>
    </message>
    <message>
        <source>Signal group</source>
        <translation>Сигнальная группа</translation>
    </message>
    <message>
        <source>Signal groups</source>
        <translation>Сигнальные группы</translation>
    </message>
    <message>
        <source>full length</source>
        <translation>полная длина</translation>
    </message>
    <message>
        <source>auto skeleton</source>
        <translation>автоматический скелет</translation>
    </message>
    <message>
        <source>position</source>
        <translation>положение</translation>
    </message>
    <message>
        <source>auto distance</source>
        <translation>автоматическое расстояние</translation>
    </message>
    <message>
        <source>signal group name</source>
        <translation>имя сигнальной группы</translation>
    </message>
    <message>
        <source>string</source>
        <translation>строка</translation>
    </message>
    <message>
        <source>list of strings</source>
        <translation>список строк</translation>
    </message>
    <message>
        <source>floating</source>
        <translation>вещественное</translation>
    </message>
    <message>
        <source>boolean</source>
        <translation>логическое</translation>
    </message>
    <message>
        <source>integer</source>
        <translation>целое</translation>
    </message>
    <message>
        <source>point</source>
        <translation>точка</translation>
    </message>
    <message>
        <source>no one</source>
        <translation>никто</translation>
    </message>
    <message>
        <source>private</source>
        <translation>частный</translation>
    </message>
    <message>
        <source>emergency</source>
        <translation>экстренные службы</translation>
    </message>
    <message>
        <source>passenger</source>
        <translation>легковой</translation>
    </message>
    <message>
        <source>bus</source>
        <translation>автобус</translation>
    </message>
    <message>
        <source>truck</source>
        <translation>грузовик</translation>
    </message>
    <message>
        <source>tram</source>
        <translation>трамвай</translation>
    </message>
    <message>
        <source>trolleybus</source>
        <translation>троллейбус</translation>
    </message>
    <message>
        <source>motorcycle</source>
        <translation>мотоцикл</translation>
    </message>
    <message>
        <source>bicycle</source>
        <translation>велосипед</translation>
    </message>
    <message>
        <source>pedestrian</source>
        <translation>пешеход</translation>
    </message>
    <message>
        <source>all</source>
        <translation>все</translation>
    </message>
    <message>
        <source>allowed vehicles</source>
        <translation>разрешённые транспортные средства</translation>
    </message>
    <message>
        <source>vehicle classes</source>
        <translation>классы транспортных средств</translation>
    </message>
    <message>
        <source>middle vehicle length</source>
        <translation>средняя длина транспортного средства</translation>
    </message>
    <message>
        <source>max deceleration</source>
        <translation>максимальное замедление</translation>
    </message>
    <message>
        <source>Emergency call detector</source>
        <translation>Детектор экстренного вызова</translation>
    </message>
    <message>
        <source>Emergency call detectors</source>
        <translation>Детекторы экстренного вызова</translation>
    </message>
    <message>
        <source>Group of detector</source>
        <translation>Группа детекторов</translation>
    </message>
    <message>
        <source>Groups of detector</source>
        <translation>Группы детекторов</translation>
    </message>
    <message>
        <source>groups of detector</source>
        <translation>группы детекторов</translation>
    </message>
    <message>
        <source>Composite detector</source>
        <translation>Составной детектор</translation>
    </message>
    <message>
        <source>Composite detectors</source>
        <translation>Составные детекторы</translation>
    </message>
    <message>
        <source>composite detectors</source>
        <translation>составные детекторы</translation>
    </message>
    <message>
        <source>emergency detectors</source>
        <translation>детекторы экстренного вызова</translation>
    </message>
    <message>
        <source>marking lines</source>
        <translation>линии разметки</translation>
    </message>
    <message>
        <source>auto shape</source>
        <translation>автоматическая форма</translation>
    </message>
    <message>
        <source>user data</source>
        <translation>данные пользователя</translation>
    </message>
    <message>
        <source>List</source>
        <translation>Список</translation>
    </message>
    <message>
        <source>Custom object</source>
        <translation>Пользовательский объект</translation>
    </message>
    <message>
        <source>Custom objects</source>
        <translation>Пользовательские объекты</translation>
    </message>
    <message>
        <source>Geometry objects</source>
        <translation>Геометрические объекты</translation>
    </message>
    <message>
        <source>geometry objects</source>
        <translation>геометрические объекты</translation>
    </message>
    <message>
        <source>Polygon</source>
        <translation>Многоугольник</translation>
    </message>
    <message>
        <source>Polygons</source>
        <translation>Многоугольники</translation>
    </message>
    <message>
        <source>color</source>
        <translation>цвет</translation>
    </message>
    <message>
        <source>lanes offset</source>
        <translation>смещение полос</translation>
    </message>
    <message>
        <source>Number in RC</source>
        <translation>Номер в ДК</translation>
    </message>
    <message>
        <source>give way</source>
        <translation>уступить дорогу</translation>
    </message>
    <message>
        <source>Stop of PT</source>
        <translation>Остановка ОТ</translation>
    </message>
    <message>
        <source>Stops of PT</source>
        <translation>Остановки ОТ</translation>
    </message>
    <message>
        <source>Signal group number in RC</source>
        <translation>Номер сигнальной группы в ДК</translation>
    </message>
    <message>
        <source>Signal group numbers in RC</source>
        <translation>Номера сигнальных групп в ДК</translation>
    </message>
    <message>
        <source>Angle between lanes</source>
        <translation>Угол между полосами</translation>
    </message>
    <message>
        <source>Signal group name</source>
        <translation>Имя сигнальной группы</translation>
    </message>
    <message>
        <source>Signal group names</source>
        <translation>Имена сигнальных групп</translation>
    </message>
    <message>
        <source>Starting offset</source>
        <translation>Начальное смещение</translation>
    </message>
    <message>
        <source>Ending offset</source>
        <translation>Конечное смещение</translation>
    </message>
    <message>
        <source>number of rc</source>
        <translation>номер дк</translation>
    </message>
    <message>
        <source>program</source>
        <translation>программа</translation>
    </message>
    <message>
        <source>max. present time</source>
        <translation>макс. время присутствия</translation>
    </message>
    <message>
        <source>max. unconnected time</source>
        <translation>макс. время без связи</translation>
    </message>
    <message>
        <source>input direction for VORLEX</source>
        <translation>входное направление для VORLEX</translation>
    </message>
    <message>
        <source>output direction for VORLEX</source>
        <translation>выходное направление для VORLEX</translation>
    </message>
    <message>
        <source>direction angle</source>
        <translation>угол направления</translation>
    </message>
    <message>
        <source>sweep angle</source>
        <translation>угол обзора</translation>
    </message>
    <message>
        <source>button 1</source>
        <translation>кнопка 1</translation>
    </message>
    <message>
        <source>button 2</source>
        <translation>кнопка 2</translation>
    </message>
    <message>
        <source>exclude from node shape</source>
        <translation>исключить из формы узла</translation>
    </message>
    <message>
        <source>Create demand matrix ...</source>
        <translation>Создать матрицу корреспонденций ...</translation>
    </message>
    <message>
        <source>Create pedestrian matrix ...</source>
        <translation>Создать пешеходную матрицу ...</translation>
    </message>
    <message>
        <source>Add nodes mode</source>
        <translation>Режим добавления узлов</translation>
    </message>
    <message>
        <source>Add edges mode</source>
        <translation>Режим добавления дуг</translation>
    </message>
    <message>
        <source>Wireframe</source>
        <translation>Каркас</translation>
    </message>
    <message>
        <source>Add junctions mode</source>
        <translation>Режим добавления перекрёстков</translation>
    </message>
    <message>
        <source>Lanes connection mode</source>
        <translation>Режим соединения полос</translation>
    </message>
    <message>
        <source>Add detectors mode</source>
        <translation>Режим добавления детекторов</translation>
    </message>
    <message>
        <source>Add emergency detectors mode</source>
        <translation>Режим добавления детекторов экстренного вызова</translation>
    </message>
    <message>
        <source>Add composite detectors mode</source>
        <translation>Режим добавления составных детекторов</translation>
    </message>
    <message>
        <source>Join nodes mode</source>
        <translation>Режим соединения узлов</translation>
    </message>
    <message>
        <source>Add crosswalk mode</source>
        <translation>Режим добавления пешеходных переходов</translation>
    </message>
    <message>
        <source>Add walking area mode</source>
        <translation>Режим добавления пешеходных зон</translation>
    </message>
    <message>
        <source>Add route mode</source>
        <translation>Режим добавления маршрутов</translation>
    </message>
    <message>
        <source>Add polygon mode</source>
        <translation>Режим добавления многоугольников</translation>
    </message>
    <message>
        <source>Add PT stop mode</source>
        <translation>Режим добавления остановок ОТ</translation>
    </message>
    <message>
        <source>Full connections view</source>
        <translation>Полный вид соединений</translation>
    </message>
    <message>
        <source>Select edge</source>
        <translation>Выбрать дугу</translation>
    </message>
    <message>
        <source>Edit connection</source>
        <translation>Редактировать соединение</translation>
    </message>
    <message>
        <source>Edit crosswalk</source>
        <translation>Редактировать пешеходный переход</translation>
    </message>
    <message>
        <source>Edit walking area</source>
        <translation>Редактировать пешеходную зону</translation>
    </message>
    <message>
        <source>Show/Hide %1</source>
        <translation>Показать/скрыть %1</translation>
    </message>
    <message>
        <source>Object</source>
        <translation>Объект</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>Toggle full/simple connections view</source>
        <translation>Переключить полный/простой вид соединений</translation>
    </message>
    <message>
        <source>Network items</source>
        <translation>Элементы сети</translation>
    </message>
    <message>
        <source>Network actions</source>
        <translation>Действия с сетью</translation>
    </message>
    <message>
        <source>Database actions</source>
        <translation>Действия с базой данных</translation>
    </message>
    <message>
        <source>Update panorama</source>
        <translation>Обновить панораму</translation>
    </message>
    <message>
        <source>Show panorama</source>
        <translation>Показать панораму</translation>
    </message>
    <message>
        <source>Signal group to select:</source>
        <translation>Сигнальная группа для выбора:</translation>
    </message>
    <message>
        <source>Node %1 already in another granule %2</source>
        <translation>Узел %1 уже входит в другую гранулу %2</translation>
    </message>
    <message>
        <source>TL number:</source>
        <translation>Номер СО:</translation>
    </message>
    <message>
        <source>You cannot create signal group for different granules</source>
        <translation>Нельзя создать сигнальную группу для разных гранул</translation>
    </message>
    <message>
        <source>Number in TL:</source>
        <translation>Номер в СО:</translation>
    </message>
    <message>
        <source>Select signal group to edit:</source>
        <translation>Выберите сигнальную группу для редактирования:</translation>
    </message>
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
    <message>
        <source>Create connections</source>
        <translation>Создать соединения</translation>
    </message>
    <message>
        <source>Select stoplines</source>
        <translation>Выбрать стоп-линии</translation>
    </message>
    <message>
        <source>Select connections</source>
        <translation>Выбрать соединения</translation>
    </message>
    <message>
        <source>Remove from granule</source>
        <translation>Удалить из гранулы</translation>
    </message>
    <message>
        <source>Add to granule %1</source>
        <translation>Добавить в гранулу %1</translation>
    </message>
    <message>
        <source>Duplicate junction</source>
        <translation>Дублировать перекрёсток</translation>
    </message>
    <message>
        <source>Copy to clipboard as ...</source>
        <translation>Копировать в буфер обмена как ...</translation>
    </message>
    <message>
        <source>Change shape geometry</source>
        <translation>Изменить геометрию контура</translation>
    </message>
    <message>
        <source>Edit measurement data</source>
        <translation>Изменить данные измерений</translation>
    </message>
    <message>
        <source>WKT shape</source>
        <translation>WKT контур</translation>
    </message>
    <message>
        <source>KML shape</source>
        <translation>KML контур</translation>
    </message>
    <message>
        <source>WKT pos</source>
        <translation>WKT позиция</translation>
    </message>
    <message>
        <source>KML placemark</source>
        <translation>KML метка</translation>
    </message>
    <message>
        <source>Insert lane right from</source>
        <translation>Вставить полосу справа</translation>
    </message>
    <message>
        <source>Insert lane left from</source>
        <translation>Вставить полосу слева</translation>
    </message>
    <message>
        <source>Add split</source>
        <translation>Добавить участок</translation>
    </message>
    <message>
        <source>Split %1 (%2 m)</source>
        <translation>Участок %1 (%2 м)</translation>
    </message>
    <message>
        <source>Insert junction on edge</source>
        <translation>Вставить перекрёсток на дугу</translation>
    </message>
    <message>
        <source>Copy skeleton to clipboard as ...</source>
        <translation>Копировать осевую линию в буфер обмена как ...</translation>
    </message>
    <message>
        <source>Use edge %1 as template</source>
        <translation>Использовать дугу %1 как шаблон</translation>
    </message>
    <message>
        <source>Default split</source>
        <translation>Участок по умолчанию</translation>
    </message>
    <message>
        <source>Change geometry</source>
        <translation>Изменить геометрию</translation>
    </message>
    <message>
        <source>Insert junction</source>
        <translation>Вставить перекрёсток</translation>
    </message>
    <message>
        <source>Change signal group content</source>
        <translation>Изменить состав сигнальной группы</translation>
    </message>
    <message>
        <source>Select signal group</source>
        <translation>Выбрать сигнальную группу</translation>
    </message>
    <message>
        <source>Create group</source>
        <translation>Создать группу</translation>
    </message>
    <message>
        <source>Remove from group</source>
        <translation>Удалить из группы</translation>
    </message>
    <message>
        <source>Copy position to clipboard as ...</source>
        <translation>Копировать позицию в буфер обмена как ...</translation>
    </message>
    <message>
        <source>Change matrix</source>
        <translation>Изменить матрицу</translation>
    </message>
    <message>
        <source>Change pedestrian matrix</source>
        <translation>Изменить пешеходную матрицу</translation>
    </message>
    <message>
        <source>Change content</source>
        <translation>Изменить состав</translation>
    </message>
    <message>
        <source>Save ...</source>
        <translation>Сохранить ...</translation>
    </message>
    <message>
        <source>Copy shape geometry to clipboard as ...</source>
        <translation>Копировать геометрию контура в буфер обмена как ...</translation>
    </message>
    <message>
        <source>Copy shape to clipboard as ...</source>
        <translation>Копировать контур в буфер обмена как ...</translation>
    </message>
    <message>
        <source>Unite nodes</source>
        <translation>Объединить узлы</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>Create signal group</source>
        <translation>Создать сигнальную группу</translation>
    </message>
    <message>
        <source>Create granule</source>
        <translation>Создать гранулу</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Show selected on map</source>
        <translation>Показать выбранное на карте</translation>
    </message>
    <message>
        <source>Show selected on tree</source>
        <translation>Показать выбранное в дереве</translation>
    </message>
    <message>
        <source>Select ...</source>
        <translation>Выбрать ...</translation>
    </message>
    <message>
        <source>Expand all</source>
        <translation>Развернуть всё</translation>
    </message>
    <message>
        <source>Collapse all</source>
        <translation>Свернуть всё</translation>
    </message>
    <message>
        <source>Use as template</source>
        <translation>Использовать как шаблон</translation>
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
