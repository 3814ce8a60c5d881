#pragma once

// The edit history of one open design: each performed command is kept with its inverse and
// a label as one step; undo applies the inverse, redo the command again. A run of like
// commands performed with the same coalescing key becomes one step. The history is bounded
// by an estimated byte budget (the written size of each step's command and inverse): the
// oldest steps are dropped first, never the newest applied one.
//
// A plain value whose steps are shared and immutable: copying a stack copies pointers, and
// a step, once recorded, is replaced rather than changed. Commands are performed in place on
// the design; every failing operation leaves the stack and the design exactly as they were.
// Its JSON form is the document's "history.json" entry.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Editing/DesignCommand.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Json.h"

namespace qm {

struct UndoStack {
    // No case carries a sentence of its own.
    class Error : public qm::Error {
    public:
        enum class Case { nothingToUndo, nothingToRedo, invalidHistory };

        explicit Error(Case errorCase) : case_(errorCase) {}
        Case errorCase() const { return case_; }
        bool operator==(const Error& other) const { return case_ == other.case_; }
        std::string caseText() const override;

    private:
        Case case_;
    };

    struct Step {
        std::string label;
        DesignCommand command;
        DesignCommand::Inverse inverse;
        std::optional<std::string> coalescingKey;
        std::int64_t estimatedBytes = 0;

        bool operator==(const Step&) const = default;
        Json toJson() const;
        static Step fromJson(const Json& json);
    };

    // The steps in order, each held through a shared pointer to an immutable step. Reads give
    // the steps themselves; equality compares the steps (the same pointer is equal at once).
    class Steps {
        using Pointers = std::vector<std::shared_ptr<const Step>>;

    public:
        class const_iterator {
        public:
            using iterator_category = std::random_access_iterator_tag;
            using value_type = Step;
            using difference_type = std::ptrdiff_t;
            using pointer = const Step*;
            using reference = const Step&;

            const_iterator() = default;
            explicit const_iterator(Pointers::const_iterator it) : it_(it) {}
            reference operator*() const { return **it_; }
            pointer operator->() const { return it_->get(); }
            reference operator[](difference_type n) const { return *it_[n]; }
            const_iterator& operator++() { ++it_; return *this; }
            const_iterator operator++(int) { return const_iterator(it_++); }
            const_iterator& operator--() { --it_; return *this; }
            const_iterator operator--(int) { return const_iterator(it_--); }
            const_iterator& operator+=(difference_type n) { it_ += n; return *this; }
            const_iterator& operator-=(difference_type n) { it_ -= n; return *this; }
            friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
            friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
            friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
            friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.it_ - b.it_; }
            friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.it_ == b.it_; }
            friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.it_ <=> b.it_; }
            // The shared step itself.
            const std::shared_ptr<const Step>& shared() const { return *it_; }
            Pointers::const_iterator base() const { return it_; }

        private:
            Pointers::const_iterator it_;
        };
        using iterator = const_iterator;
        using value_type = Step;
        using size_type = std::size_t;
        using reference = const Step&;
        using const_reference = const Step&;

        Steps() = default;
        Steps(std::initializer_list<Step> steps);

        std::size_t size() const { return steps_.size(); }
        bool empty() const { return steps_.empty(); }
        const Step& operator[](std::size_t index) const { return *steps_[index]; }
        const Step& front() const { return *steps_.front(); }
        const Step& back() const { return *steps_.back(); }
        const_iterator begin() const { return const_iterator(steps_.begin()); }
        const_iterator end() const { return const_iterator(steps_.end()); }
        // The shared step at the index.
        const std::shared_ptr<const Step>& shared(std::size_t index) const { return steps_[index]; }

        // Room for `count` steps, growing geometrically: making room for one more step each
        // time would move every pointer of the list once per step.
        void reserve(std::size_t count)
        {
            if (count > steps_.capacity())
                steps_.reserve(std::max(count, 2 * steps_.capacity()));
        }
        void push_back(Step step) { steps_.push_back(std::make_shared<const Step>(std::move(step))); }
        void push_back(std::shared_ptr<const Step> step) { steps_.push_back(std::move(step)); }
        // Puts a new step in place of the one at the index.
        void replace(std::size_t index, Step step) { steps_[index] = std::make_shared<const Step>(std::move(step)); }
        void replace(std::size_t index, std::shared_ptr<const Step> step) { steps_[index] = std::move(step); }
        void erase(const_iterator first, const_iterator last) { steps_.erase(first.base(), last.base()); }
        // Shares the steps of [first, last), of this or another list.
        void assign(const_iterator first, const_iterator last) { steps_.assign(first.base(), last.base()); }
        void clear() { steps_.clear(); }

        bool operator==(const Steps& other) const;

        // The list of the steps' JSON forms.
        Json toJson() const;
        static Steps fromJson(const Json& json);

    private:
        Pointers steps_;
    };

    // The budget of a new stack: 32 MiB of estimated step sizes, so that memory and the
    // stored history stay bounded.
    static constexpr std::int64_t defaultMaxEstimatedBytes = 33'554'432;
    // The size estimate of a value that cannot be written.
    static constexpr std::int64_t unwritableEstimate = 64;
    // The decoding detail of a stored artwork layer that fails the artwork checks.
    static constexpr std::string_view unsafeArtworkDetail = "Unsafe artwork layer in the undo history.";

    Steps steps;
    std::int64_t cursor = 0;
    std::optional<std::int64_t> maxEstimatedBytes = defaultMaxEstimatedBytes;
    std::int64_t droppedSteps = 0;

    UndoStack() = default;
    // An empty stack with the given budget; none is unbounded.
    explicit UndoStack(std::optional<std::int64_t> maxEstimatedBytes) : maxEstimatedBytes(maxEstimatedBytes) {}

    bool operator==(const UndoStack&) const = default;

    // Applies the command to the design in place, records it (coalescing with the last
    // step when the key and the merge class match) and trims to the budget. Fails with the
    // command's error, changing nothing.
    void perform(DesignCommand command, std::string label, Design& design,
                 std::optional<std::string> coalescingKey = std::nullopt);
    // Fails with nothingToUndo or the inverse's error.
    void undo(Design& design);
    // Fails with nothingToRedo or the command's error.
    void redo(Design& design);

    bool canUndo() const { return cursor > 0; }
    bool canRedo() const { return cursor < static_cast<std::int64_t>(steps.size()); }
    std::optional<std::string> undoLabel() const;
    std::optional<std::string> redoLabel() const;
    std::int64_t depth() const { return cursor; }
    // The sum of the steps' estimates.
    std::int64_t estimatedBytes() const;

    // Bytes the value takes in the written history entry (writtenHistorySize,
    // HistoryStepSize.h), so that the budget bounds what is saved; 64 when it cannot be
    // written.
    static std::int64_t estimatedSize(const DesignCommand& command);
    static std::int64_t estimatedSize(const DesignCommand::Inverse& inverse);
    // Drops the oldest steps while the sum exceeds the budget and the cursor is at least 2.
    void trimToBudget();
    // Counts steps dropped from the front, saturating at the largest count.
    void addDroppedSteps(std::int64_t count);

    // The history coding. Reading checks that 0 ≤ cursor ≤ number of steps and that the
    // dropped count and the budget are not negative (invalidHistory), measures every step's
    // size again rather than trusting the stored one, and fails as corrupt data on anything malformed, batches nested too deeply or an
    // unsafe artwork layer.
    Json toJson() const;
    static UndoStack fromJson(const Json& json);
};

} // namespace qm

// Hashes agree with equality (see the command hashes).
template <>
struct std::hash<qm::UndoStack::Step> {
    std::size_t operator()(const qm::UndoStack::Step& step) const noexcept;
};
template <>
struct std::hash<qm::UndoStack> {
    std::size_t operator()(const qm::UndoStack& stack) const noexcept;
};
