#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Executor.h"
#include "App/Sessions/DocumentSessionStore.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Document/QMDesignDocument.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm::test {

using ScreenFieldSpy = ChangeSpy<EditorScreenModel, EditorScreenField>;

inline void deliverPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A store whose recovery runs on a manual clock and manual workers, with a log of the file
// operations it performs (on real files in `folder`).
struct StoreFixture {
    QTemporaryDir temp;
    std::filesystem::path root = temp.path().toStdString();
    std::filesystem::path folder = root / "Recovery";
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualExecutor> jobs = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualExecutor> scanner = std::make_shared<ManualExecutor>();
    std::vector<std::string> log;
    // When set, the next writes fail with this error.
    std::function<void()> failWrite;
    std::unique_ptr<DocumentSessionStore> store;

    // `adjust` changes the environment the store gives its editors.
    explicit StoreFixture(const std::function<void(EditorEnvironment&)>& adjust = {})
    {
        registerLetteringGeneration();
        DocumentSessionStore::RecoveryServices services;
        services.clock = clock;
        services.jobs = jobs;
        services.scanner = scanner;
        services.write = [this](const auto& snapshot, const auto& record, const auto& to) {
            log.push_back("write " + record.sessionID.string());
            if (failWrite)
                failWrite();
            DocumentRecoveryArchive::write(snapshot, record, to);
        };
        services.remove = [this](const Uuid& id, const std::filesystem::path& in) {
            log.push_back("delete " + id.string());
            DocumentRecoveryArchive::remove(id, in);
        };
        services.scan = &DocumentRecoveryArchive::scan;
        auto editors = environment(clock);
        if (adjust)
            adjust(editors);
        store = std::make_unique<DocumentSessionStore>(std::move(editors), services);
    }

    // Runs every queued job and delivers its outcome, until the chain is empty.
    void drain()
    {
        for (int round = 0; round < 1000; ++round) {
            bool ran = false;
            while (scanner->runNext() || jobs->runNext())
                ran = true;
            deliverPosted();
            if (!ran && jobs->pending() == 0 && scanner->pending() == 0)
                return;
        }
    }

    void startRecovery()
    {
        store->startRecovery(folder);
        drain();
    }

    std::filesystem::path copyOf(const Uuid& session) const
    {
        return folder / DocumentRecoveryArchive::fileName(session);
    }

    // A native file with the design, written beside the recovery folder.
    std::filesystem::path writeDesign(const std::string& name, Design value)
    {
        const auto path = root / name;
        QMDesignDocument(std::move(value)).write(path);
        return path;
    }
};

} // namespace qm::test
