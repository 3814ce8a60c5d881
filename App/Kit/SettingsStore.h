#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QVariant>

class QSettings;

namespace qm {

// The user-defaults store: QSettings in INI form with the keys exactly as the application names them
// ("appearance", "canvas.measurementUnit", ...). The application uses the user's file; tests
// and test hosts point it at a file in a temporary folder. Main thread only.
class SettingsStore : public QObject {
    Q_OBJECT
public:
    // The store in `iniFile`.
    explicit SettingsStore(const QString& iniFile, QObject* parent = nullptr);
    ~SettingsStore() override;

    // The user's file: <config folder>/Quillmarsh/quillmarsh.ini.
    static QString defaultFile();

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    bool contains(const QString& key) const;
    // Writes and notifies; writing the stored value again notifies nobody.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void sync();
    QString fileName() const;

signals:
    void changed(const QString& key);

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace qm
