// The value column: text forms of values, painting, sizing, in-place
// editors, the bool toggle, the windowed editors and the copy key.
#include "objecteditortree_p.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>

#include <cmath>

namespace {

const int ObjectRole = Qt::UserRole + 1;

// The type flag catches pointers to QObject subclasses, whose type ids differ from QObjectStar.
bool isObjectPointer(const QVariant &value)
{
    return value.userType() == QMetaType::QObjectStar
           || (QMetaType::typeFlags(value.userType()) & QMetaType::PointerToQObject);
}

// A C format for one floating-point value: flags, width and precision
// around one of the conversions e, f, g or a; "%%" may appear anywhere.
bool isDoubleFormat(const QString &format)
{
    // Exactly one conversion is let through, because cellText hands the format to asprintf with a
    // single double. "%.2f mm" and "100%% %g" match; "%d", "%s", "%*f" and "%f %f" do not.
    static const QRegularExpression pattern(QStringLiteral(
        "^(?:[^%]|%%)*%[-+ #0]*\\d*(?:\\.\\d*)?[eEfFgGaA](?:[^%]|%%)*$"));
    return pattern.match(format).hasMatch();
}

QString trimZeros(QString text)
{
    // Without a point the zeros at the end are part of the number: "100" must not become "1". With
    // one, "1.500" becomes "1.5" and "2.000" becomes "2".
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// Text forms.

QString ObjectEditorTreePrivate::colorText(const QVariant &value)
{
    if (value.userType() != QMetaType::QColor)
        return value.toString();
    const QColor color = value.value<QColor>();
    const auto hex = [](int component) {
        // Padded to two digits, 10 giving "0a", because parseColor reads the text back in pairs.
        return QStringLiteral("%1").arg(component, 2, 16, QLatin1Char('0'));
    };
    return QStringLiteral("#%1%2%3%4")
        .arg(hex(color.alpha()), hex(color.red()), hex(color.green()), hex(color.blue()));
}

QColor ObjectEditorTreePrivate::parseColor(const QVariant &value)
{
    if (value.userType() != QMetaType::QString || value.toString().isNull())
        return QColor();
    const QString text = value.toString().mid(1);
    quint32 argb = 0;
    for (int i = 0; i < text.size(); i += 2) {
        bool ok = false;
        const uint pair = text.mid(i, 2).toUInt(&ok, 16);
        // Earlier bytes move up as a new one comes in: "#80ff0000" builds 0x80, 0x80ff, 0x80ff00
        // and then 0x80ff0000, which is red at about half opacity. A pair that is not hexadecimal
        // counts as zero.
        argb = (argb << 8) | (ok ? pair : 0u);
    }
    return QColor::fromRgba(argb);
}

QString ObjectEditorTreePrivate::pointText(const QVariant &value, int decimals)
{
    // Integer points ignore the decimals argument. A QPointF gets exactly that many, so (1.5, 2)
    // with two decimals gives "1.50;2.00". Values of other types give a null string.
    if (value.userType() == QMetaType::QPoint) {
        const QPoint point = value.toPoint();
        return QStringLiteral("%1;%2").arg(point.x()).arg(point.y());
    }
    if (value.userType() == QMetaType::QPointF) {
        const QPointF point = value.toPointF();
        return QStringLiteral("%1;%2")
            .arg(point.x(), 0, 'f', decimals)
            .arg(point.y(), 0, 'f', decimals);
    }
    return QString();
}

QPointF ObjectEditorTreePrivate::parsePointF(const QVariant &value)
{
    if (value.userType() != QMetaType::QString)
        return QPointF();
    // Empty parts are skipped, so "1;2;" still reads as (1, 2), while "1;" has one part and is
    // refused. Refusal gives the point (0, 0), the same result as the text "0;0".
    const QStringList parts = value.toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return QPointF();
    bool okX = false;
    bool okY = false;
    const double x = parts.at(0).toDouble(&okX);
    const double y = parts.at(1).toDouble(&okY);
    if (!okX || !okY)
        return QPointF();
    return QPointF(x, y);
}

QPoint ObjectEditorTreePrivate::parsePoint(const QVariant &value)
{
    // Goes through parsePointF and so shares its rules: "3.9;-2.7" gives (3, -2), and text that is
    // no point gives (0, 0).
    const QPointF point = parsePointF(value);
    // Cut toward zero, as a conversion to int does.
    return QPoint(int(point.x()), int(point.y()));
}

// ---------------------------------------------------------------------------

QSharedPointer<RowInfo> ObjectEditorTreePrivate::rowInfo(const QModelIndex &index) const
{
    // The pointer is null for a row that has no entry in rowInfos, so callers test it before use.
    return rowInfos.value(tree->itemFromIndex(index));
}

QString ObjectEditorTreePrivate::rowName(const QModelIndex &index) const
{
    const QSharedPointer<RowInfo> info = rowInfo(index);
    // A default-made QMetaProperty is not readable, so a row that stands for no real property
    // falls back to the text of its first column.
    if (info && info->metaProperty.isReadable())
        return QString::fromLatin1(info->metaProperty.name());
    const QTreeWidgetItem *row = tree->itemFromIndex(index);
    return row ? row->text(0) : QString();
}

// The value format of a row: its name's settings, then its type's; within
// each, "printf_format" before "decimals". Returns the key found.
QString ObjectEditorTreePrivate::valueFormat(const QModelIndex &index, QVariant *setting) const
{
    const QSharedPointer<RowInfo> info = rowInfo(index);
    // The tables are searched in this order, so either key set for the name beats both keys set
    // for the type: "decimals" by name wins over "printf_format" by type. A row without info looks
    // up type 0.
    const QMap<QString, QVariant> tables[] = {nameEditorProperties.value(rowName(index)),
                                              typeEditorProperties.value(info ? info->type : 0)};
    for (const QMap<QString, QVariant> &table : tables) {
        for (const QString &key : {QStringLiteral("printf_format"), QStringLiteral("decimals")}) {
            // A format that does not take one double is passed over.
            if (table.contains(key)
                && (key != QLatin1String("printf_format")
                    || isDoubleFormat(table.value(key).toString()))) {
                *setting = table.value(key);
                return key;
            }
        }
    }
    return QString();
}

// The number of decimals of a floating point: "decimals" by name, then type.
QVariant ObjectEditorTreePrivate::formatSetting(const QModelIndex &index, const QString &key) const
{
    // Unlike valueFormat this looks for one given key and does not check what it holds. An invalid
    // QVariant means that neither table has the key, and the caller then picks its own default.
    const auto byName = nameEditorProperties.constFind(rowName(index));
    if (byName != nameEditorProperties.constEnd() && byName->contains(key))
        return byName->value(key);
    const QSharedPointer<RowInfo> info = rowInfo(index);
    const auto byType = typeEditorProperties.constFind(info ? info->type : 0);
    if (byType != typeEditorProperties.constEnd() && byType->contains(key))
        return byType->value(key);
    return QVariant();
}

QString ObjectEditorTreePrivate::cellText(const QModelIndex &index) const
{
    const QSharedPointer<RowInfo> info = rowInfo(index);
    const QVariant value = index.data(Qt::DisplayRole);
    if (!info)
        return value.toString();
    // Flags have to be tested before enums, because isEnumType is true for flag types as well.
    if (info->metaProperty.isFlagType()) {
        const QMetaEnum keys = info->enumerator;
        const int v = propertyViewInt(value);
        // Zero has no bits set, so the loop below would collect no names. The first key is shown
        // in its place.
        if (v == 0)
            return keys.keyCount() > 0 ? dn(QString::fromLatin1(keys.key(0))) : QString();
        // A value equal to allMask is shown by one key and not by a long joined list; an
        // allKeyIndex of -1 turns this off.
        if (info->allKeyIndex != -1 && v == info->allMask)
            return dn(QString::fromLatin1(keys.key(info->allKeyIndex)));
        QStringList names;
        for (int i = 0; i < keys.keyCount(); ++i) {
            const int k = keys.value(i);
            // All bits of a key must be set in the value, so a combined key shows up beside its
            // parts: with A=1, B=2, AB=3 and C=4, the value 3 gives A, B and AB, and the value 2
            // gives only B. Keys worth zero are left out since they would match any value.
            if (k != 0 && (k & v) == k)
                names << dn(QString::fromLatin1(keys.key(i)));
        }
        return names.join(QLatin1Char('|'));
    }
    if (info->metaProperty.isEnumType()) {
        // valueToKey gives null for a number that none of the keys has, and the cell then stays
        // empty.
        const char *key = info->enumerator.valueToKey(propertyViewInt(value));
        return key ? dn(QString::fromLatin1(key)) : QString();
    }
    switch (info->type) {
    case QMetaType::QPoint:
        return pointText(value, 0);
    case QMetaType::QPointF: {
        const QVariant decimals = formatSetting(index, QStringLiteral("decimals"));
        // Eight decimals are the default, the same number the copy key uses for points. Points are
        // not passed through trimZeros, so their zeros stay.
        return pointText(value, decimals.isValid() ? decimals.toInt() : 8);
    }
    case QMetaType::QVariantList:
        return ObjectEditorTree::tr("[List]");
    case QMetaType::QStringList:
        return value.toStringList().join(QLatin1Char(','));
    case QMetaType::QVariantMap:
        return ObjectEditorTree::tr("[Map]");
    case QMetaType::QObjectStar:
        if (!isObjectPointer(value) || !qvariant_cast<QObject *>(value))
            return ObjectEditorTree::tr("[Null Object]");
        return ObjectEditorTree::tr("[Object]");
    default:
        break;
    }
    QString text;
    // From here on the type held by the value decides, not the type declared for the row.
    if (value.userType() == QMetaType::QColor) {
        text = colorText(value);
    } else if (value.userType() == QMetaType::Double) {
        QVariant setting;
        const QString key = valueFormat(index, &setting);
        // valueFormat returns this key only for a format that isDoubleFormat accepts, which
        // asprintf relies on as it reads its arguments by the format. In the other branch the
        // number of decimals is held between 0 and 64.
        if (key == QLatin1String("printf_format"))
            text = QString::asprintf(setting.toString().toLocal8Bit().constData(), value.toDouble());
        else if (key == QLatin1String("decimals"))
            text = QString::number(value.toDouble(), 'f', qBound(0, setting.toInt(), 64));
        else
            text = value.toString();
        // This makes "decimals" an upper limit: 2.5 with two decimals is first "2.50" and then
        // "2.5". A format ending in other text keeps its zeros, as in "2.50 mm".
        text = trimZeros(text);
    } else {
        text = value.toString();
    }
    text = dn(text);
    // A line break is shown as a backslash and an n, which keeps the cell on one line. Only the
    // shown text changes, not the value.
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text;
}

// ---------------------------------------------------------------------------
// Delegate.

void ObjectEditorTreePrivate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    // Own painting is for the value column of rows with info; everything else is drawn by
    // QItemDelegate.
    const QSharedPointer<RowInfo> info = index.column() == 1 ? rowInfo(index) : nullptr;
    if (!info) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = setOptions(index, option);
    drawBackground(painter, opt, index);
    if (info->type == QMetaType::Bool) {
        QStyleOptionButton check;
        check.rect = QStyle::alignedRect(opt.direction, Qt::AlignCenter, checkBoxSize, opt.rect);
        // The state is built from the value and from writable alone, so selection or hover in the
        // view's option does not reach the check box.
        check.state = index.data(Qt::DisplayRole).toBool() ? QStyle::State_On : QStyle::State_Off;
        if (info->writable)
            check.state |= QStyle::State_Enabled;
        QStyle *style = tree->style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, tree);
        return;
    }
    // Cleared only after the background has been drawn, so the disabled look applies to the text
    // and the focus frame but not to the background.
    if (!info->writable)
        opt.state &= ~QStyle::State_Enabled;
    drawDisplay(painter, opt, opt.rect, cellText(index));
    drawFocus(painter, opt, opt.rect);
}

QSize ObjectEditorTreePrivate::sizeHint(const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    if (index.column() != 1)
        return QItemDelegate::sizeHint(option, index);
    // A size set on the item itself wins over everything worked out below.
    const QVariant explicitSize = index.data(Qt::SizeHintRole);
    if (explicitSize.isValid())
        return explicitSize.toSize();
    QSize size = QItemDelegate::sizeHint(option, index);
    // The height makes room for the widget the row may show: a line edit unless the switch picks a
    // check box or combo box. It acts as a minimum, since the larger of this and the default hint
    // is taken below.
    int height = lineEditSize.height();
    if (const QSharedPointer<RowInfo> info = rowInfo(index)) {
        switch (info->type) {
        case QMetaType::Bool:
            height = checkBoxSize.height();
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            // Flags are left out because createEditor opens no editor for them, so they need no
            // room for a combo box.
            if (info->metaProperty.isEnumType() && !info->metaProperty.isFlagType())
                height = comboBoxSize.height();
            break;
        default:
            break;
        }
    }
    size.setHeight(qMax(size.height(), height));
    return size;
}

QWidget *ObjectEditorTreePrivate::createEnumEditor(QWidget *parent, const RowInfo &info) const
{
    auto *combo = new QComboBox(parent);
    const QMetaEnum keys = info.enumerator;
    // The number of the key goes along as item data. setEditorData finds the entry by it and
    // setModelData writes it back, so neither depends on the text shown in the list.
    for (int i = 0; i < keys.keyCount(); ++i)
        combo->addItem(dn(QString::fromLatin1(keys.key(i))), keys.value(i));
    return combo;
}

QWidget *ObjectEditorTreePrivate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                               const QModelIndex &index) const
{
    // A null result tells the view to open no editor, which is how read-only rows and rows without
    // info stay closed to in-place editing.
    const QSharedPointer<RowInfo> info = index.column() == 1 ? rowInfo(index) : nullptr;
    if (!info || !info->writable)
        return nullptr;
    const bool isEnum = info->metaProperty.isEnumType() && !info->metaProperty.isFlagType();
    QWidget *editor = nullptr;
    switch (info->type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        if (info->metaProperty.isFlagType())
            return nullptr;
        editor = isEnum ? createEnumEditor(parent, *info)
                        : QItemDelegate::createEditor(parent, option, index);
        break;
    case QMetaType::Double: {
        auto *spin = new CustomDoubleSpinBox(parent);
        // QDoubleSpinBox starts with a range of 0 to 99.99, which would refuse most numbers. The
        // wide range has to be set before the settings below, so that a "minimum" or "maximum"
        // among them can still narrow it.
        spin->setRange(-2147483647, 2147483647);
        editor = spin;
        break;
    }
    case QMetaType::QString:
    case QMetaType::QColor:
        editor = QItemDelegate::createEditor(parent, option, index);
        break;
    // Bools have no editor widget; editorEvent toggles them in the cell.
    case QMetaType::Bool:
        return nullptr;
    default:
        // Enums whose type is not one of the integer types above arrive here and get the combo box
        // too. Any other type left over cannot be edited in place.
        if (!isEnum)
            return nullptr;
        editor = createEnumEditor(parent, *info);
        break;
    }
    if (!editor)
        return nullptr;
    editor->setFocusPolicy(Qt::WheelFocus);
    // Settings are applied as Qt properties of the editor, by type first and by name second, so
    // the name's value stays where both set the same key: "minimum" 0 by type and -10 by name ends
    // as -10. A key the widget does not declare becomes a dynamic property on it.
    const QMap<QString, QVariant> byType = typeEditorProperties.value(info->type);
    for (auto it = byType.cbegin(); it != byType.cend(); ++it)
        editor->setProperty(it.key().toLocal8Bit().constData(), it.value());
    const QMap<QString, QVariant> byName = nameEditorProperties.value(rowName(index));
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        editor->setProperty(it.key().toLocal8Bit().constData(), it.value());
    // The "decimals" setting rounds what the cell shows, not the value: the
    // editor keeps every decimal.
    if (auto *spin = dynamic_cast<CustomDoubleSpinBox *>(editor))
        spin->setDecimals(qMax(spin->decimals(), int(CustomDoubleSpinBox::editDecimals)));
    return editor;
}

void ObjectEditorTreePrivate::destroyEditor(QWidget *editor, const QModelIndex &) const
{
    // Deletion waits for the event loop, because the editor may still be handling the very event
    // that closed it.
    editor->deleteLater();
}

void ObjectEditorTreePrivate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QSharedPointer<RowInfo> info = index.column() == 1 ? rowInfo(index) : nullptr;
    if (!info || !info->writable) {
        QItemDelegate::setEditorData(editor, index);
        return;
    }
    const int type = info->type;
    // Rows of these kinds are not edited as text or numbers in the cell, so the editor is left as
    // it is.
    if (((type == QMetaType::Int || type == QMetaType::UInt) && info->metaProperty.isFlagType())
        || type == QMetaType::QVariantMap || type == QMetaType::QVariantList
        || type == QMetaType::QObjectStar)
        return;
    if (type == QMetaType::QColor) {
        // Set through the "text" property and not through a cast, so the editor's class does not
        // matter. setModelData reads the same property back and parses it with parseColor.
        editor->setProperty("text", colorText(index.data(Qt::DisplayRole)));
        return;
    }
    if (info->metaProperty.isEnumType()) {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            const int value = propertyViewInt(index.data(Qt::DisplayRole));
            // findData gives -1 for a number that no key has, and the combo box then shows no
            // entry as chosen.
            combo->setCurrentIndex(combo->findData(value));
            // In a row taller than a combo box the editor is shrunk about its centre: 30 pixels
            // cut to 22 leave about 4 above and 4 below.
            if (combo->height() > comboBoxSize.height()) {
                QRect rect = combo->geometry();
                const QPoint centre = rect.center();
                rect.setHeight(comboBoxSize.height());
                rect.moveCenter(centre);
                combo->setGeometry(rect);
            }
        }
        return;
    }
    // The base class fills the editor first, because openedText must hold the text as the user
    // finds it. setModelData compares against it to tell whether anything was changed.
    QItemDelegate::setEditorData(editor, index);
    if (auto *spin = dynamic_cast<CustomDoubleSpinBox *>(editor))
        spin->openedText = spin->text();
}

void ObjectEditorTreePrivate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                           const QModelIndex &index) const
{
    const QSharedPointer<RowInfo> info = index.column() == 1 ? rowInfo(index) : nullptr;
    if (!info || !info->writable) {
        QItemDelegate::setModelData(editor, model, index);
        return;
    }
    const int type = info->type;
    if (((type == QMetaType::Int || type == QMetaType::UInt) && info->metaProperty.isFlagType())
        || type == QMetaType::QVariantMap || type == QMetaType::QVariantList
        || type == QMetaType::QStringList || type == QMetaType::QObjectStar)
        return;
    if (info->metaProperty.isEnumType()) {
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            model->setData(index, combo->currentData(), Qt::DisplayRole);
        return;
    }
    if (type == QMetaType::QColor) {
        const QColor color = parseColor(editor->property("text"));
        model->setData(index, color, Qt::DisplayRole);
        // The cell's background shows the colour, so it has to be written together with the value
        // or the two would drift apart. The colour dialog in _q_showWindowedEditor keeps the same
        // pair.
        model->setData(index, QBrush(color), Qt::BackgroundRole);
        return;
    }
    if (auto *spin = dynamic_cast<CustomDoubleSpinBox *>(editor)) {
        // A number the field cannot take is refused, not cut to one it can:
        // nothing is written.
        if (!spin->refusedText.isEmpty()) {
            const QString text =
                QStringLiteral("ObjectEditorTree: property '%1': %2 is refused, the field takes "
                               "numbers from %3 to %4")
                    .arg(rowName(index), spin->refusedText,
                         spin->textFromValue(spin->minimum()),
                         spin->textFromValue(spin->maximum()));
            qWarning("%s", qPrintable(text));
            // The message already holds a copy of the text. Without clearing it, the next commit
            // from this editor would be refused again even for a number within the range.
            spin->refusedText.clear();
            showRefusal(text);
            return;
        }
        // A number the user left as it was writes nothing.
        if (spin->text() == spin->openedText)
            return;
    }
    QItemDelegate::setModelData(editor, model, index);
}

bool ObjectEditorTreePrivate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                          const QStyleOptionViewItem &option,
                                          const QModelIndex &index)
{
    const QSharedPointer<RowInfo> info = index.column() == 1 ? rowInfo(index) : nullptr;
    if (!info || info->type != QMetaType::Bool)
        return QItemDelegate::editorEvent(event, model, option, index);
    // A bool that cannot be edited reports the event as handled, so nothing toggles and the view
    // does not act on it further.
    if (!(index.flags() & Qt::ItemIsEditable))
        return true;
    // Only a double click or the space key toggles; a single click falls through to the view,
    // which can select the row.
    const bool toggle = event->type() == QEvent::MouseButtonDblClick
                        || (event->type() == QEvent::KeyPress
                            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space);
    if (toggle) {
        // Reading one role and writing the other is fine here because QTreeWidgetItem keeps a
        // single value for the edit and display roles.
        model->setData(index, !index.data(Qt::EditRole).toBool(), Qt::DisplayRole);
        return true;
    }
    // Other keys count as handled on a bool cell, while other events are left to the view.
    return event->type() == QEvent::KeyPress;
}

// ---------------------------------------------------------------------------
// Windowed editors.

void ObjectEditorTreePrivate::showWindowedEditorButton(QTreeWidgetItem *row)
{
    if (!row || tree->currentColumn() != 1)
        return;
    const QSharedPointer<RowInfo> info = rowInfos.value(row);
    // Only strings and colours have a windowed editor. A cell that already holds a widget is left
    // alone, so calling this again for the same row adds no second button.
    if (!info || (info->type != QMetaType::QString && info->type != QMetaType::QColor)
        || tree->itemWidget(row, 1))
        return;
    auto *panel = new QWidget(tree);
    // The panel covers the whole cell and must stay see-through, so that the value remains visible
    // beside the button, which the stretch pushes to the far end.
    panel->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
    auto *button = new QToolButton(panel);
    button->setText(QStringLiteral("..."));
    layout->addWidget(button);
    QObject::connect(button, SIGNAL(clicked()), tree, SLOT(_q_showWindowedEditor()));
    tree->setItemWidget(row, 1, panel);
    // Only the newest panel is watched. An older one that still exists loses its filter before the
    // pointer moves on.
    if (buttonPanel)
        buttonPanel->removeEventFilter(this);
    buttonPanel = panel;
    // The tree owns the panel and may delete it along with its row. This connection resets
    // buttonPanel then, so the pointer does not outlive the widget.
    QObject::connect(panel, SIGNAL(destroyed(QObject*)), tree, SLOT(_q_editorDestroyed(QObject*)));
    panel->installEventFilter(this);
}

void ObjectEditorTreePrivate::removeButtonPanel(QTreeWidgetItem *row)
{
    QWidget *widget = tree->itemWidget(row, 1);
    if (!widget)
        return;
    // The filter and the pointer go first, since removing the item widget hands the panel over to
    // be deleted.
    widget->removeEventFilter(this);
    if (widget == buttonPanel)
        buttonPanel = nullptr;
    tree->removeItemWidget(row, 1);
}

void ObjectEditorTreePrivate::_q_showWindowedEditor()
{
    QTreeWidgetItem *row = tree->currentItem();
    const QSharedPointer<RowInfo> info = rowInfos.value(row);
    if (!row || !info)
        return;
    const QString title = dn(QString::fromLatin1(info->metaProperty.name()));
    if (info->type == QMetaType::QColor) {
        QColorDialog dialog(row->data(1, Qt::DisplayRole).value<QColor>(), tree);
        dialog.setOption(QColorDialog::ShowAlphaChannel);
        dialog.setWindowTitle(title);
        // The dialog opens for a read-only row as well, to let the colour be looked at, but
        // accepting it then changes nothing.
        if (dialog.exec() == QDialog::Accepted && info->writable) {
            const QColor color = dialog.selectedColor();
            row->setData(1, Qt::EditRole, color);
            row->setBackground(1, QBrush(color));
        }
    } else if (info->type == QMetaType::QString) {
        QDialog dialog(tree);
        dialog.setWindowTitle(title);
        auto *layout = new QVBoxLayout(&dialog);
        auto *text = new QPlainTextEdit(&dialog);
        // A read-only string can be read and copied here but not typed over; the check of writable
        // after the dialog closes guards the write as well.
        text->setReadOnly(!info->writable);
        text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        // The text comes from the item and not from cellText, so line breaks appear as real
        // breaks.
        text->setPlainText(row->data(1, Qt::DisplayRole).toString());
        layout->addWidget(text);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                             Qt::Horizontal, &dialog);
        QObject::connect(buttons, SIGNAL(accepted()), &dialog, SLOT(accept()));
        QObject::connect(buttons, SIGNAL(rejected()), &dialog, SLOT(reject()));
        layout->addWidget(buttons);
        if (dialog.exec() == QDialog::Accepted && info->writable)
            row->setData(1, Qt::EditRole, text->toPlainText());
    }
}

void ObjectEditorTreePrivate::_q_closeEditor(QWidget *, QAbstractItemDelegate::EndEditHint)
{
    // Opening an editor by key or double click drops the button, so it is put back once the
    // editing ends. For rows of other types the call does nothing.
    showWindowedEditorButton(tree->currentItem());
}

void ObjectEditorTreePrivate::_q_editorDestroyed(QObject *object)
{
    // Only the address is compared, as the object is already being destroyed. The test also keeps
    // the end of an older panel from resetting the pointer to a newer one.
    if (object == buttonPanel)
        buttonPanel = nullptr;
}

bool ObjectEditorTreePrivate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tree) {
        // Events of the tree are only observed: all branches return false, so the tree still
        // handles them itself.
        switch (event->type()) {
        case QEvent::ContextMenu:
            contextMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
            return false;
        case QEvent::KeyPress:
            // The button goes before the tree sees the key, which leaves the cell free for an
            // editor that the key may open.
            if (buttonPanel)
                dropButtonPanel();
            return false;
        case QEvent::StyleChange:
            takeSizeHints(false);
            return false;
        default:
            return false;
        }
    }
    if (buttonPanel && watched == buttonPanel) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // The panel is dropped before the click is sent on, so that the tree finds the bare
            // cell and can open its editor there.
            dropButtonPanel();
            // The double click goes on to the tree.
            QMouseEvent *mouse = static_cast<QMouseEvent *>(event);
            QWidget *viewport = tree->viewport();
            // The event's own position is relative to the panel, so the place in the viewport is
            // worked out from the global position.
            QMouseEvent forwarded(mouse->type(),
                                  viewport->mapFromGlobal(mouse->globalPos()), mouse->globalPos(),
                                  mouse->button(), mouse->buttons(), mouse->modifiers());
            // Sent and not posted: the event lives on the stack, and a posted one would have to be
            // on the heap and handed over to Qt.
            QApplication::sendEvent(viewport, &forwarded);
            return true;
        }
        return false;
    }
    return QItemDelegate::eventFilter(watched, event);
}

void ObjectEditorTreePrivate::dropButtonPanel()
{
    // buttonPanel must not be null here; eventFilter tests it before both calls. It is reset
    // before the widget is removed, so nothing refers to the panel while it goes away.
    buttonPanel->removeEventFilter(this);
    buttonPanel = nullptr;
    if (QTreeWidgetItem *current = tree->currentItem())
        tree->removeItemWidget(current, 1);
}

// ---------------------------------------------------------------------------

void ObjectEditorTree::keyPressEvent(QKeyEvent *event)
{
    QTreeWidgetItem *current = currentItem();
    if (event->matches(QKeySequence::Copy) && current && currentColumn() >= 0
        && QApplication::clipboard()) {
        const QVariant value = current->data(currentColumn(), Qt::DisplayRole);
        QString text;
        // QVariant has no text form for points, so toString would copy nothing. The copy takes the
        // value and not the cell's text: a double shown with two decimals is copied in full.
        if (value.userType() == QMetaType::QPoint || value.userType() == QMetaType::QPointF)
            text = ObjectEditorTreePrivate::pointText(value, 8);
        else
            text = value.toString();
        QApplication::clipboard()->setText(text);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

QString CustomDoubleSpinBox::textFromValue(double value) const
{
    // The shortest text that reads back as the value: no trailing zeros,
    // no digits of the binary fraction's noise.
    QLocale shown = locale();
    // Without group separators 1234.5 is shown as "1234.5" and not "1,234.5", a form that
    // readNumber does not accept.
    shown.setNumberOptions(shown.numberOptions() | QLocale::OmitGroupSeparator);
    return shown.toString(value, 'f', QLocale::FloatingPointShortest);
}

QValidator::State CustomDoubleSpinBox::validate(QString &input, int &pos) const
{
    // The spin box's own check comes first, and the rules below matter only for text it calls
    // invalid.
    QValidator::State state = QDoubleSpinBox::validate(input, pos);
    if (state != QValidator::Invalid)
        return state;
    const QString point = QString(locale().decimalPoint());
    const QString other = point == QLatin1String(".") ? QStringLiteral(",") : QStringLiteral(".");
    // The other decimal mark is exchanged in the input itself, so with a decimal comma a typed
    // "1.5" turns into "1,5" in the field. Both marks are one character long, so the cursor
    // position stays right.
    if (input.contains(other)) {
        input.replace(other, point);
        state = QDoubleSpinBox::validate(input, pos);
        if (state != QValidator::Invalid)
            return state;
    }
    // What the spin box's own check leaves out: numbers with an exponent,
    // and numbers beyond the range, which are not cut short as they are
    // typed but refused when the editing ends.
    const QString body = numberBody(input);
    // Digits after the e are optional here but required in readNumber. That keeps a half-typed
    // "1e" or "1e-" as Intermediate, so the user can go on typing; refusing it would make
    // exponents impossible to enter.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d*)?$"));
    if (!number.match(body).hasMatch())
        return QValidator::Invalid;
    double value = 0;
    if (!readNumber(input, &value))
        return QValidator::Intermediate;
    // Intermediate lets typing go on and makes the box call fixup when editing ends. With a
    // maximum of 2147483647, "3e9" is kept while it is typed, fixup then stores it in refusedText,
    // and setModelData reports it and writes nothing.
    return value >= minimum() && value <= maximum() ? QValidator::Acceptable
                                                    : QValidator::Intermediate;
}

void CustomDoubleSpinBox::fixup(QString &input) const
{
    QDoubleSpinBox::fixup(input);
    // Called when the editing ends on a text the box does not take: the box
    // goes back to its value.
    double value = 0;
    // Only a complete number outside the range is remembered as refused. An unfinished text such
    // as "1e-" does not read as a number, so it leaves no message behind.
    if (readNumber(input, &value) && (value < minimum() || value > maximum()))
        refusedText = numberBody(input);
}

QString CustomDoubleSpinBox::numberBody(const QString &text) const
{
    // Takes off the prefix and the suffix and then the blanks around the rest: with the suffix "
    // mm", "12.5 mm" gives "12.5".
    QString body = text;
    if (!prefix().isEmpty() && body.startsWith(prefix()))
        body.remove(0, prefix().size());
    if (!suffix().isEmpty() && body.endsWith(suffix()))
        body.chop(suffix().size());
    return body.trimmed();
}

bool CustomDoubleSpinBox::readNumber(const QString &text, double *value) const
{
    QString body = numberBody(text);
    // The pattern comes before the conversion to keep out words such as "inf" and "nan" as well as
    // group separators.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(body).hasMatch())
        return false;
    const QString point = QString(locale().decimalPoint());
    // Either decimal mark is accepted and changed to the locale's own, since the conversion below
    // knows only that one.
    body.replace(QLatin1Char(point == QLatin1String(".") ? ',' : '.'), point);
    QLocale plain = locale();
    plain.setNumberOptions(plain.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    *value = plain.toDouble(body, &ok);
    // A second try under the C locale, with the mark changed to a point, covers locales whose own
    // rules do not take the plain form of the number.
    if (!ok)
        *value = QLocale::c().toDouble(QString(body).replace(point, QStringLiteral(".")), &ok);
    // A number too large for a double, such as "1e999", is not taken as a number at all.
    return ok && std::isfinite(*value);
}

double CustomDoubleSpinBox::valueFromText(const QString &text) const
{
    double value = 0;
    // Only text with an e takes this path; plain numbers stay with QDoubleSpinBox. An e in the
    // suffix leads here too, as in "5 deg", and readNumber strips the suffix and gives 5.
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive) && readNumber(text, &value))
        return value;
    return QDoubleSpinBox::valueFromText(text);
}
