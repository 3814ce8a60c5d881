#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <QObject>

#include "App/Kit/Clock.h"

namespace qm {

// The stitch playback of one canvas: how many of the scene's segments are shown and the
// clock that advances them while playing. Main thread only; setters notify on change only.
class PlaybackModel final : public QObject {
    Q_OBJECT
public:
    enum class Speed { slow, normal, fast, turbo };
    enum class Field { count, position, isPlaying, speed, fractional };
    static constexpr std::array<Speed, 4> allSpeeds{Speed::slow, Speed::normal, Speed::fast, Speed::turbo};

    explicit PlaybackModel(std::shared_ptr<Clock> clock = systemClock(), QObject* parent = nullptr);
    ~PlaybackModel() override;

    std::int64_t count() const { return count_; }
    std::int64_t position() const { return position_; }
    bool isPlaying() const { return isPlaying_; }
    Speed speed() const { return speed_; }
    double fractional() const { return fractional_; }
    void setSpeed(Speed speed);
    // The limit of drawn segments: nothing at the end (everything drawn), else the position.
    std::optional<std::int64_t> visibleSegments() const
    {
        return position_ >= count_ ? std::nullopt : std::optional<std::int64_t>(position_);
    }

    // Segments per second.
    static double rate(Speed speed);
    // "Slow", "Normal", "Fast", "Turbo".
    static std::string_view title(Speed speed);
    // "slow", "normal", "fast", "turbo"; any other text gives nothing.
    static std::string_view rawValue(Speed speed);
    static std::optional<Speed> speedFromRawValue(std::string_view text);

    // Pauses, stores the count (negative gives 0) and shows the whole design.
    void setCount(std::int64_t count);
    // Clamped to 0…count; clears the carry.
    void seek(std::int64_t position);
    void play();
    void pause();
    void faster();
    void slower();
    // Adds the segments that `seconds` of playing show; stops at the end.
    void advance(double seconds);

signals:
    void changed(qm::PlaybackModel::Field field);

private:
    void setPosition(std::int64_t position);
    void setPlaying(bool playing);
    void clearFractional();
    void tick();

    std::shared_ptr<Clock> clock_;
    std::unique_ptr<ClockTimer> timer_;
    std::chrono::steady_clock::time_point lastTick_;
    std::int64_t count_ = 0;
    std::int64_t position_ = 0;
    bool isPlaying_ = false;
    Speed speed_ = Speed::normal;
    double fractional_ = 0;
};

} // namespace qm
