#include "Extensions/Common/DesignFile.h"

#include <cmath>

#include <QLocale>

#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Foundation/Text.h"
#include "Platform/Files/BoundedFileRead.h"

namespace qm {

std::vector<std::uint8_t> DesignFile::read(const std::filesystem::path& file)
{
    std::string ext(CodecRegistry::pathExtension(file.filename().string()));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return readFileBounded(file, designFileByteLimit(ext));
}

std::string DesignFile::sizeText(double widthMM, double heightMM)
{
    // As "%.0f" rounds: to nearest, halves to even.
    auto whole = [](double v) { return formatInteger(static_cast<std::int64_t>(std::nearbyint(v))); };
    return whole(widthMM) + " × " + whole(heightMM) + " mm";
}

std::string DesignFile::groupedInteger(std::int64_t value)
{
    return QLocale().toString(static_cast<qlonglong>(value)).toStdString();
}

} // namespace qm
