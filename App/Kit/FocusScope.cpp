/*
 * Tracks the focused window's models through weak pointers and emits changed() when an entry is
 * replaced or its model is destroyed.
 */
#include "App/Kit/FocusScope.h"

namespace qm {

QPointer<QObject>& FocusScope::slot(Key key)
{
    switch (key) {
    case Key::canvas: return values_.canvas;
    case Key::playback: return values_.playback;
    case Key::editor: return values_.editor;
    case Key::library: break;
    }
    return values_.library;
}

void FocusScope::publish(Key key, QObject* model)
{
    auto& entry = slot(key);
    if (entry.data() == model)
        return;
    // Without this, the old model's later destruction would still emit changed().
    if (entry)
        disconnect(entry.data(), &QObject::destroyed, this, nullptr);
    entry = model;
    // Qt clears QPointers before it emits destroyed(), so listeners already find the entry empty.
    if (model)
        connect(model, &QObject::destroyed, this, &FocusScope::changed);
    emit changed();
}

void FocusScope::publishWindowSession(std::optional<Uuid> session)
{
    if (values_.windowSession == session)
        return;
    values_.windowSession = session;
    emit changed();
}

} // namespace qm

#include "moc_FocusScope.cpp"
