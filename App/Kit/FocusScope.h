#pragma once

#include <optional>

#include <QObject>
#include <QPointer>

#include "Engine/Foundation/Uuid.h"

namespace qm {

// The models of the window that has focus, through which menu commands reach them. Each
// window has one FocusScope; the views that own a model publish it there (the design canvas
// its CanvasViewModel and PlaybackModel, the design window its DesignEditorModel, session id
// and LibraryModel, the library main window its LibraryModel). An entry is empty while the
// window publishes none. Command groups cast what they read:
//     auto* editor = qobject_cast<DesignEditorModel*>(focused.editor.data());
struct FocusedValues {
    QPointer<QObject> canvas;
    QPointer<QObject> playback;
    QPointer<QObject> editor;
    QPointer<QObject> library;
    std::optional<Uuid> windowSession;

    bool operator==(const FocusedValues&) const = default;
};

class FocusScope : public QObject {
    Q_OBJECT
public:
    enum class Key { canvas, playback, editor, library };

    explicit FocusScope(QObject* parent = nullptr) : QObject(parent) {}

    const FocusedValues& values() const { return values_; }

    // Publishes `model` under `key` (nullptr clears it). A published model that is destroyed
    // leaves its entry empty.
    void publish(Key key, QObject* model);
    void publishWindowSession(std::optional<Uuid> session);

signals:
    void changed();

private:
    QPointer<QObject>& slot(Key key);

    FocusedValues values_;
};

} // namespace qm
