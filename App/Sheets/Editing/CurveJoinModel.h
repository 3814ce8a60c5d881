#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "Engine/Geometry/BezierPathEditing.h"
#include "Engine/Model/Design.h"

namespace qm {

class DesignEditorModel;

// The "Join Curves" sheet without a display: the design and selected curve when it opened,
// the other curve, the two endpoints and the connection; which neighbours may be joined, the
// gap between the chosen ends, whether the engine accepts the choices, and the join as one
// step "Join Curves". Main thread only.
class CurveJoinModel final : public QObject {
    Q_OBJECT
public:
    enum class Connection { coincident, move, bridge };

    static constexpr const char* title = "Join Curves";
    static constexpr const char* changedNotice = "The design changed. Close this panel and reopen it.";
    static constexpr const char* noCandidates =
        "No compatible adjacent curve. Use two visible, unlocked open curves with the same thread and stitch "
        "settings next to each other in the sequence.";

    struct Candidate {
        Uuid id;
        std::string name;
        bool operator==(const Candidate&) const = default;
    };

    explicit CurveJoinModel(DesignEditorModel* editor, QObject* parent = nullptr);

    static const char* label(Connection connection);
    static const char* explanation(Connection connection);
    static std::optional<Connection> connectionNamed(const std::string& label);
    static BezierJoinPolicy policyOf(Connection connection);

    DesignEditorModel* editor() const;
    const Design& snapshot() const { return snapshot_; }
    const std::optional<Uuid>& firstID() const { return firstID_; }
    const std::optional<Uuid>& secondID() const { return secondID_; }
    bool firstStart() const { return firstStart_; }
    bool secondStart() const { return secondStart_; }
    Connection connection() const { return connection_; }
    const std::optional<std::string>& error() const { return error_; }

    void setSecondID(std::optional<Uuid> id);
    void setFirstStart(bool start);
    void setSecondStart(bool start);
    void setConnection(Connection connection);

    // "Selected: name", or "No curve selected".
    std::string selectedLine() const;
    std::vector<Candidate> candidates() const;
    std::optional<double> endpointGap() const;
    // "Endpoint gap: 1.25 mm" while there is a gap.
    std::optional<std::string> gapLine() const;
    bool canJoin() const;
    bool designChanged() const;
    bool joinEnabled() const;

    // True when the sheet may close; else error() holds the editor's sentence.
    bool join();
    void close();

signals:
    void changed();

private:
    QPointer<DesignEditorModel> editor_;
    Design snapshot_;
    std::uint64_t openedRevision_ = 0;
    std::optional<Uuid> firstID_;
    std::optional<Uuid> secondID_;
    bool firstStart_ = false;
    bool secondStart_ = true;
    Connection connection_ = Connection::coincident;
    std::optional<std::string> error_;
};

} // namespace qm
