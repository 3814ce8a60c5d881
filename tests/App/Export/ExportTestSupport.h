#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "App/Export/ExportServices.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/SettingsStore.h"
#include "Engine/Formats/Color/MachinePalettes.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm::test {

// A settings store in its own temporary folder, scripted dialogs and inline work.
struct ExportFixture {
    ExportFixture() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    QTemporaryDir folder;
    std::unique_ptr<SettingsStore> settings = std::make_unique<SettingsStore>(folder.filePath("settings.ini"));
    std::shared_ptr<ScriptedDialogService> dialogs = std::make_shared<ScriptedDialogService>();
    std::vector<std::string> usage;

    ExportServices services(std::shared_ptr<Executor> executor = inlineExecutor())
    {
        ExportServices value;
        value.executor = std::move(executor);
        value.dialogs = dialogs;
        value.settings = settings.get();
        value.recordUsage = [this](const std::string& event) { usage.push_back(event); };
        return value;
    }
    std::filesystem::path path(const std::string& name) const { return folder.filePath(QString::fromStdString(name)).toStdString(); }
};

// A straight run from x0 to x1 along y = 0: a design a machine file can hold without loss.
inline Design runDesign(double length = 20)
{
    auto value =
        design({RunObject(base(1, "Run"), line({{0, 0}, {length, 0}}), RunParameters(2.5, 1, false, false, 1.0))}, 1);
    // A colour of the Brother palette, so a PES file keeps it exactly.
    value.colors[0] = ColorStop{BrotherPECPalette::entry(1)->rgb, "Color 0"};
    return value;
}

inline std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace qm::test
