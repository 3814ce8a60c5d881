/*
 * Turns clock time into a number of shown stitch segments. play() starts a repeating timer whose
 * ticks measure the time that really passed and hand it to advance(), which moves the position by
 * whole segments and carries the rest in fractional_. Seeking and a new count drop that carry, and
 * reaching the end pauses.
 */
#include "App/Playback/PlaybackModel.h"

#include <algorithm>
#include <cmath>

#include <QPointer>

namespace qm {

PlaybackModel::PlaybackModel(std::shared_ptr<Clock> clock, QObject* parent) : QObject(parent), clock_(std::move(clock))
{
}

PlaybackModel::~PlaybackModel() = default;

namespace {

struct SpeedInfo {
    std::string_view raw;
    std::string_view title;
    double rate;
};

// In the order of the cases.
constexpr SpeedInfo speedTable[] = {
    {"slow", "Slow", 60}, {"normal", "Normal", 400}, {"fast", "Fast", 1500}, {"turbo", "Turbo", 6000}};

// The enum value is the table index, so a new speed needs its row at the same place here and in
// allSpeeds.
const SpeedInfo& infoOf(PlaybackModel::Speed speed) { return speedTable[static_cast<std::size_t>(speed)]; }

} // namespace

double PlaybackModel::rate(Speed speed) { return infoOf(speed).rate; }

std::string_view PlaybackModel::title(Speed speed) { return infoOf(speed).title; }

std::string_view PlaybackModel::rawValue(Speed speed) { return infoOf(speed).raw; }

std::optional<PlaybackModel::Speed> PlaybackModel::speedFromRawValue(std::string_view text)
{
    for (auto speed : allSpeeds)
        if (rawValue(speed) == text)
            return speed;
    return std::nullopt;
}

void PlaybackModel::clearFractional()
{
    if (fractional_ == 0)
        return;
    fractional_ = 0;
    emit changed(Field::fractional);
}

void PlaybackModel::setSpeed(Speed speed)
{
    if (speed_ == speed)
        return;
    speed_ = speed;
    emit changed(Field::speed);
}

void PlaybackModel::setPosition(std::int64_t position)
{
    if (position_ == position)
        return;
    position_ = position;
    emit changed(Field::position);
}

void PlaybackModel::setPlaying(bool playing)
{
    if (isPlaying_ == playing)
        return;
    isPlaying_ = playing;
    emit changed(Field::isPlaying);
}

void PlaybackModel::setCount(std::int64_t count)
{
    // Pausing first keeps a running playback from restarting its count against the new design.
    pause();
    count = std::max<std::int64_t>(0, count);
    if (count_ != count) {
        count_ = count;
        emit changed(Field::count);
    }
    setPosition(count_);
    clearFractional();
}

void PlaybackModel::seek(std::int64_t position)
{
    setPosition(std::clamp<std::int64_t>(position, 0, count_));
    clearFractional();
}

void PlaybackModel::play()
{
    if (count_ < 1)
        return;
    // Playing from the end starts over, otherwise the first advance would pause again at once.
    if (position_ >= count_)
        seek(0);
    setPlaying(true);
    timer_.reset();
    // Measuring from now keeps the time spent paused out of the first tick.
    lastTick_ = clock_->monotonicNow();
    QPointer<PlaybackModel> self(this);
    // 1/60 s rounded up to whole nanoseconds, so an ideal tick at 60 segments a second shows one.
    timer_ = clock_->schedule(std::chrono::nanoseconds(16'666'667), true, [self] {
        if (self)
            self->tick();
    });
}

void PlaybackModel::pause()
{
    setPlaying(false);
    timer_.reset();
}

void PlaybackModel::faster()
{
    const auto i = static_cast<std::size_t>(speed_);
    if (i + 1 < allSpeeds.size())
        setSpeed(allSpeeds[i + 1]);
}

void PlaybackModel::slower()
{
    const auto i = static_cast<std::size_t>(speed_);
    if (i > 0)
        setSpeed(allSpeeds[i - 1]);
}

void PlaybackModel::tick()
{
    const auto now = clock_->monotonicNow();
    double elapsed = std::chrono::duration<double>(now - lastTick_).count();
    // Written as a negated test so that a NaN counts as zero as well as a negative time.
    if (!(elapsed >= 0))
        elapsed = 0;
    lastTick_ = now;
    advance(elapsed);
}

void PlaybackModel::advance(double seconds)
{
    if (!isPlaying_)
        return;
    // At 400 segments a second a tick of 1/60 s adds about 6.67: 6 are shown and 0.67 is carried.
    // The next tick reaches 7.33, shows 7 and carries 0.33, so the speed holds over time.
    fractional_ += seconds * rate(speed_);
    const double whole = std::trunc(fractional_);
    if (whole >= 1)
        fractional_ -= whole;
    // The carry is reported on every tick, also when it only grew.
    emit changed(Field::fractional);
    if (whole < 1)
        return;
    // Limited before the conversion to an integer, so a long gap between ticks cannot pass the
    // end: position 98 of 100 plus 6 gives 100, and playback pauses.
    const double target = std::min(static_cast<double>(count_), static_cast<double>(position_) + whole);
    setPosition(static_cast<std::int64_t>(target));
    if (position_ >= count_)
        pause();
}

} // namespace qm

#include "moc_PlaybackModel.cpp"
