// What a widget that decides between plain and rich text by the look of
// the text (a tool tip, a message box, a label in its automatic format)
// shows of a text: the characters it displays and the resources (images,
// style sheets) its layout asks for.
#pragma once

#include <QAbstractTextDocumentLayout>
#include <QStringList>
#include <QTextDocument>
#include <QUrl>

struct ShownLabelText
{
    QString text;
    QStringList resources;
};

inline ShownLabelText shownLabelText(const QString &text)
{
    class Document : public QTextDocument
    {
    public:
        QStringList requested;

    protected:
        QVariant loadResource(int type, const QUrl &name) override
        {
            Q_UNUSED(type)
            requested.append(name.toString());
            return QVariant();
        }
    };
    Document document;
    if (Qt::mightBeRichText(text))
        document.setHtml(text);
    else
        document.setPlainText(text);
    document.setTextWidth(400);
    document.documentLayout()->documentSize();
    return {document.toPlainText(), document.requested};
}
