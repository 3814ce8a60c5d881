/*
 * Wraps one QSettings INI file and adds change notification. Reads pass straight through, while
 * setValue() and remove() emit changed() only when the call alters what is stored.
 */
#include "App/Kit/SettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace qm {

SettingsStore::SettingsStore(const QString& iniFile, QObject* parent)
    : QObject(parent), settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the
// complete type to delete it.
SettingsStore::~SettingsStore() = default;

QString SettingsStore::defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Quillmarsh/quillmarsh.ini";
}

QVariant SettingsStore::value(const QString& key, const QVariant& fallback) const
{
    return settings_->value(key, fallback);
}

bool SettingsStore::contains(const QString& key) const
{
    return settings_->contains(key);
}

void SettingsStore::setValue(const QString& key, const QVariant& value)
{
    if (settings_->contains(key) && settings_->value(key) == value)
        return;
    settings_->setValue(key, value);
    // Emitted after the write, so a directly connected slot already reads the new value.
    emit changed(key);
}

void SettingsStore::remove(const QString& key)
{
    if (!settings_->contains(key))
        return;
    settings_->remove(key);
    emit changed(key);
}

void SettingsStore::sync()
{
    settings_->sync();
}

QString SettingsStore::fileName() const
{
    return settings_->fileName();
}

} // namespace qm

#include "moc_SettingsStore.cpp"
