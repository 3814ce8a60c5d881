#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "App/Kit/DialogService.h"
#include "App/Kit/SerialQueue.h"
#include "App/Library/LibraryModel.h"
#include "App/Kit/Clock.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"
#include "tests/Library/LibraryTestSupport.h"

namespace qm::test {

// A library model over an in-memory store whose work all runs inline, so every operation has
// finished when its call returns. Thumbnails come from a scripted renderer.
struct LibraryFixture {
    std::shared_ptr<ScriptedDialogService> dialogs = std::make_shared<ScriptedDialogService>();
    std::vector<std::filesystem::path> rendered;
    std::vector<std::filesystem::path> trashed;
    std::vector<std::string> usage;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QImage image = [] {
        QImage white(16, 16, QImage::Format_RGB32);
        white.fill(Qt::white);
        return white;
    }();
    std::unique_ptr<LibraryModel> model;

    LibraryModel::Services services()
    {
        LibraryModel::Services s;
        s.storeQueue = std::make_shared<SerialQueue>(true);
        s.background = inlineExecutor();
        s.dialogs = dialogs;
        s.renderThumbnail = [this](const std::filesystem::path& file, std::int64_t sizePx) {
            rendered.push_back(file);
            return image.scaled(int(sizePx), int(sizePx));
        };
        s.moveToTrash = [this](const std::filesystem::path& file) -> std::optional<std::string> {
            if (!std::filesystem::exists(file))
                return std::string("No such file or directory");
            trashed.push_back(file);
            std::filesystem::remove(file);
            return std::nullopt;
        };
        s.startWatching = [] {};
        s.clock = clock;
        s.makeDocuments = [] {
            registerLetteringGeneration();
            DocumentSessionStore::RecoveryServices recovery;
            recovery.clock = std::make_shared<ManualClock>();
            recovery.jobs = std::make_shared<SerialQueue>(true);
            recovery.scanner = inlineExecutor();
            return std::make_unique<DocumentSessionStore>(qm::test::environment(), recovery);
        };
        s.recordUsage = [this](const std::string& event) { usage.push_back(event); };
        return s;
    }

    LibraryFixture() { model = std::make_unique<LibraryModel>(std::make_unique<LibraryStore>(), nullptr, services()); }

    // A library of its own whose background work waits for the test.
    std::unique_ptr<LibraryModel> modelWithBackground(std::shared_ptr<Executor> background)
    {
        auto s = services();
        s.background = std::move(background);
        return std::make_unique<LibraryModel>(std::make_unique<LibraryStore>(), nullptr, s);
    }

    // A library of its own whose store work waits for the test.
    std::unique_ptr<LibraryModel> modelWithStoreQueue(std::shared_ptr<Executor> queue)
    {
        auto s = services();
        s.storeQueue = std::move(queue);
        return std::make_unique<LibraryModel>(std::make_unique<LibraryStore>(), nullptr, s);
    }

    // A record of a file found by its stored path alone.
    static DesignRecord recordAt(const std::string& hash, const std::filesystem::path& file)
    {
        auto record = makeRecord(hash, file.filename().string());
        record.bookmark.clear();
        record.path = file.string();
        return record;
    }

    // A record written straight into the store; answers its id.
    std::int64_t add(const std::string& hash, const std::string& name = "design.dst", std::int64_t added = 0)
    {
        auto record = makeRecord(hash, name);
        record.dateAdded = Date{added * 1000};
        return model->store().upsert(record);
    }
};

} // namespace qm::test
