// Mutations of network documents for the fuzz tests: attribute values
// changed or dropped, elements renamed, lines dropped or doubled, documents
// cut off, deep nesting and single bytes changed. The mutations follow from
// the seed, so that a failing case repeats.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace FuzzDocuments {

// Values that readers have to cope with.
const char *const edgeValues[] = {
    "", " ", "0", "-0", "1", "-1", "2", "NaN", "nan", "inf", "-inf", "1e308", "-1e308", "1e-320",
    "1e400", "0.0004", "-0.001", "2147483647", "-2147483648", "-1073741825", "4294967296", "abc",
    "0,0", "1,2,3", ",", "12,", ",12", "0,0 0,0", "0,0 1,1 0,0", "0,0 0,0 0,0 0,0", "1 2",
    "POINT(1 2)", "true", "false", "True", "DeadEnd", "Junction", "Controlled", "junction",
    "&amp;", "&lt;a&gt;", "1,1,1,1", "100,0,0,0", "255,255,255,255", "0;1", "-5", "1000000"};

// Every choice draws from the one generator m_rng, so a case depends on the seed, the tags and all
// mutate() calls before it. Adding, dropping or reordering a draw shifts every later case of a
// seed; a caller that samples cases must still mutate the ones it skips.
class Mutator
{
public:
    // tags: the element names an element may be renamed to.
    Mutator(quint32 seed, const QStringList &tags) : m_rng(seed), m_tags(tags) {}

    // Applies one to three edits, each to the result of the one before. An edit may find nothing
    // to change, so the result can equal the input.
    QByteArray mutate(QByteArray doc)
    {
        const int count = 1 + int(m_rng.bounded(3));
        for (int i = 0; i < count; ++i)
            doc = mutateOnce(doc);
        return doc;
    }

private:
    // Gives 0 to n - 1. For n of 0 or less it gives 0 without a draw, so callers rule out empty
    // lists before they index.
    int pick(int n) { return n > 0 ? int(m_rng.bounded(n)) : 0; }

    QByteArray anyId(const QByteArray &doc)
    {
        // The word boundary keeps out names such as tl_id and new_item_id, since an underscore
        // counts as a word character.
        static const QRegularExpression idPattern(QStringLiteral("\\bid=\"(-?\\d+)\""));
        QList<QByteArray> ids;
        auto it = idPattern.globalMatch(QString::fromUtf8(doc));
        while (it.hasNext())
            ids.append(it.next().captured(1).toUtf8());
        return ids.isEmpty() ? QByteArray("1") : ids.at(pick(ids.size()));
    }

    QByteArray value(const QByteArray &doc)
    {
        // One value in three is an id the document already uses, which yields duplicate ids and
        // references to other objects.
        if (pick(3) == 0)
            return anyId(doc);
        return edgeValues[pick(int(sizeof edgeValues / sizeof edgeValues[0]))];
    }

    QByteArray mutateOnce(const QByteArray &doc)
    {
        static const QRegularExpression attributePattern(QStringLiteral("(\\w+)=\"([^\"]*)\""));
        static const QRegularExpression elementPattern(QStringLiteral("<([A-Za-z]\\w*)"));
        QByteArray out = doc;
        const QString text = QString::fromUtf8(doc);
        switch (pick(9)) {
        case 0:
        case 1: { // an attribute gets another value
            QList<QRegularExpressionMatch> matches;
            auto it = attributePattern.globalMatch(text);
            while (it.hasNext())
                matches.append(it.next());
            if (matches.isEmpty())
                break;
            const QRegularExpressionMatch m = matches.at(pick(matches.size()));
            QString changed = text;
            // Match offsets count QString characters, not bytes, so the edit is made in a copy of
            // the text and not in doc.
            changed.replace(m.capturedStart(2), m.capturedLength(2), QString::fromUtf8(value(doc)));
            out = changed.toUtf8();
            break;
        }
        case 2: { // an attribute goes
            QList<QRegularExpressionMatch> matches;
            auto it = attributePattern.globalMatch(text);
            while (it.hasNext())
                matches.append(it.next());
            if (matches.isEmpty())
                break;
            const QRegularExpressionMatch m = matches.at(pick(matches.size()));
            QString changed = text;
            changed.remove(m.capturedStart(0), m.capturedLength(0));
            out = changed.toUtf8();
            break;
        }
        case 3: { // every element of one name takes another name
            QStringList names;
            auto it = elementPattern.globalMatch(text);
            while (it.hasNext())
                names.append(it.next().captured(1));
            names.removeDuplicates();
            // The root keeps its name; the nesting case below searches for its closing tag.
            names.removeAll(QStringLiteral("Network"));
            if (names.size() < 1)
                break;
            const QString from = names.at(pick(names.size()));
            const QString to = m_tags.at(pick(m_tags.size()));
            QString changed = text;
            // The boundary keeps a longer name intact: renaming Detector leaves DetectorGroup
            // alone. Opening and closing tags change alike, so the elements still match up.
            changed.replace(QRegularExpression("<" + from + "\\b"), "<" + to);
            changed.replace(QRegularExpression("</" + from + ">"), "</" + to + ">");
            out = changed.toUtf8();
            break;
        }
        case 4:
        case 5: { // a line goes, or comes twice
            QList<QByteArray> lines = doc.split('\n');
            if (lines.size() < 4)
                break;
            // Picks index 2 to size - 2: of 10 pieces, 2 to 8. The first two and the last stay,
            // and fewer than four leave nothing to pick.
            const int line = 2 + pick(lines.size() - 3);
            if (pick(2) == 0)
                lines.removeAt(line);
            else
                lines.insert(line, lines.at(line));
            out = lines.join('\n');
            break;
        }
        case 6: // the document breaks off
            // Keeps at most size - 1 bytes, possibly none.
            out = doc.left(pick(doc.size()));
            break;
        case 7: { // deep nesting before the end of the root
            // Half of the draws spread over 0 to 299 levels, the other half gather at 250 to 269.
            const int depth = pick(2) == 0 ? pick(300) : 250 + pick(20);
            const QByteArray open = pick(2) == 0 ? QByteArray("<a>") : QByteArray("<Node>");
            const QByteArray close = open == "<a>" ? QByteArray("</a>") : QByteArray("</Node>");
            const int at = doc.lastIndexOf("</Network>");
            if (at < 0)
                break;
            out = doc.left(at) + "<Deep id=\"" + anyId(doc) + "\">" + open.repeated(depth) +
                  close.repeated(depth) + "</Deep>" + doc.mid(at);
            break;
        }
        case 8: { // a byte of the text changes
            if (doc.isEmpty())
                break;
            static const char bytes[] = "<>\"'&/=x0-,. \n";
            // The array's size includes the terminating null, which the - 1 leaves out. The byte
            // may fall inside a multi-byte character, and may equal the old one.
            out[pick(out.size())] = bytes[pick(int(sizeof bytes) - 1)];
            break;
        }
        }
        return out;
    }

    QRandomGenerator m_rng;
    QStringList m_tags;
};

} // namespace FuzzDocuments
