#pragma once

#include <string>

#include <QString>

namespace qm {

// A title for a button, menu or action shown as written: "&" is not a mnemonic marker, so
// "Help & Embroidery Glossary…" keeps its ampersand.
inline QString literalText(const QString& text)
{
    return QString(text).replace('&', QStringLiteral("&&"));
}

inline QString literalText(const std::string& text)
{
    return literalText(QString::fromStdString(text));
}

inline QString literalText(const char* text)
{
    return literalText(QString::fromUtf8(text));
}

// What a button or menu shows of its text: "&&" reads "&", a lone "&" marks a mnemonic and
// does not show.
inline QString shownText(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                shown += text[++i];
            continue;
        }
        shown += text[i];
    }
    return shown;
}

} // namespace qm
