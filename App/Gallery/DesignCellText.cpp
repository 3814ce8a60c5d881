/*
 * Turns a design record into the strings, badges and icon names of its cell. The functions are
 * static and keep no state. isPreviewOnly() steers both badges() and summary(): preview-only
 * formats show neither stitches nor size, and the colour count only when there is one. Badges use
 * the shortened stitch count, while the summary spells it out in full.
 */
#include "App/Gallery/DesignCellText.h"

#include "App/Kit/Formatting.h"

namespace qm {

bool DesignCellText::isPreviewOnly(const DesignRecord& record)
{
    // The comparison is exact, so format ids are expected in lower case; upper case is applied
    // only for display.
    return record.formatID == "art" || record.formatID == "emb" || record.formatID == "jan";
}

QString DesignCellText::stitchText(std::int64_t stitches)
{
    if (stitches < 1000)
        return QString::number(stitches);
    // 1540 becomes "1.54" rounded to "1.5k". 1000 first becomes "1.0k", and the replacement then
    // drops the ".0"; the "k" in the pattern ties the match to the end of the text.
    QString text = QString::asprintf("%.1fk", static_cast<double>(stitches) / 1000.0);
    return text.replace(QStringLiteral(".0k"), QStringLiteral("k"));
}

QString DesignCellText::sizeText(double widthMM, double heightMM)
{
    // Rounds to whole millimetres: 97.6 by 102.3 gives "98×102mm".
    return QString::asprintf("%.0f×%.0fmm", widthMM, heightMM);
}

std::vector<DesignCellText::Badge> DesignCellText::badges(const DesignRecord& record)
{
    std::vector<Badge> result;
    result.push_back({QString::fromStdString(record.formatID).toUpper(), {}, Badge::Tint::accent});
    const Badge colors{QString::number(record.colorCount), QStringLiteral("paintpalette"), Badge::Tint::secondary};
    if (isPreviewOnly(record)) {
        // A count of zero is left out here, while the other formats show it even when it is 0.
        if (record.colorCount >= 1)
            result.push_back(colors);
        result.push_back({QStringLiteral("Preview only"), QStringLiteral("eye"), Badge::Tint::secondary});
    } else {
        result.push_back(colors);
        result.push_back({stitchText(record.stitchCount), QStringLiteral("scribble"), Badge::Tint::secondary});
        result.push_back({sizeText(record.widthMM, record.heightMM), {}, Badge::Tint::secondary});
    }
    return result;
}

QString DesignCellText::summary(const DesignRecord& record)
{
    const QString format = QString::fromStdString(record.formatID).toUpper();
    if (isPreviewOnly(record)) {
        QString text = format + QStringLiteral(", ");
        if (record.colorCount >= 1)
            text += formatCount(record.colorCount, QStringLiteral("color"), QStringLiteral("colors"), QLocale::c()) +
                    QStringLiteral(", ");
        return text + QStringLiteral("preview only");
    }
    // The four-argument arg() fills the places in one pass, so a percent sign inside a value is
    // not taken for another place.
    return QStringLiteral("%1, %2, %3, %4")
        .arg(format, formatCount(record.colorCount, QStringLiteral("color"), QStringLiteral("colors"), QLocale::c()),
             formatCount(record.stitchCount, QStringLiteral("stitch"), QStringLiteral("stitches"), QLocale::c()),
             sizeText(record.widthMM, record.heightMM));
}

QString DesignCellText::stars(std::int64_t rating)
{
    // Clamped to 5 before the cast, so an oversized 64-bit rating can't be cut to a wrong int. A
    // rating of 7 gives five stars, a negative one none.
    return rating >= 1 ? QString(static_cast<int>(std::min<std::int64_t>(rating, 5)), QChar(0x2605)) : QString();
}

std::optional<ColorLabel> DesignCellText::label(const DesignRecord& record)
{
    if (!record.colorLabel)
        return std::nullopt;
    return ColorLabels::fromRawValue(*record.colorLabel);
}

DesignCellText::Thumbnail DesignCellText::thumbnailState(const DesignRecord& record,
                                                         std::optional<bool> loadedWithImage)
{
    // The order sets the priority: a loaded image wins even when the file is missing, and a
    // missing file is reported without waiting for the load. Only then does an absent result mean
    // loading and a false one mean no thumbnail.
    if (loadedWithImage && *loadedWithImage)
        return Thumbnail::image;
    if (record.isMissing)
        return Thumbnail::missing;
    return loadedWithImage ? Thumbnail::noThumbnail : Thumbnail::loading;
}

QString DesignCellText::thumbnailSymbol(Thumbnail state)
{
    switch (state) {
    case Thumbnail::image: return {};
    case Thumbnail::loading: return QStringLiteral("photo");
    case Thumbnail::missing: return QStringLiteral("externaldrive.badge.xmark");
    case Thumbnail::noThumbnail: return QStringLiteral("questionmark.square.dashed");
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new state is not handled.
    return {};
}

} // namespace qm
