/*
 * Shared setup for the inspector tests: a fixture that joins clock, editor and inspector, lookups
 * for rows and flags, and builders for sample objects. Tests reach a row by the title rowTitle
 * gives it, then hand the returned copy back to the inspector to edit it. A lookup that finds
 * nothing marks the test as failed and returns an empty value, so the test runs on.
 */
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "App/Inspector/ObjectInspector.h"
#include "App/Kit/Clock.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm::test {

// An editor over the design with the object of id `selected` selected, and an inspector for it
// paced by a manual clock.
struct InspectorFixture {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<DesignEditorModel> editor;
    // Receives a plain pointer to the editor. Being declared after it, the inspector is destroyed
    // first and does not outlive what it points to.
    std::unique_ptr<ObjectInspector> inspector;

    explicit InspectorFixture(std::vector<DesignObject> objects, std::uint64_t selected = 1, bool readOnly = false)
    {
        editor = readOnly ? readOnlyEditor(design(std::move(objects))) : test::editor(design(std::move(objects)));
        // The selection must come before the inspector is built, because selectedObject() is
        // dereferenced there. The id has to be among the objects passed in.
        editor->setSelectedObjectID(id(selected));
        inspector = std::make_unique<ObjectInspector>(editor.get(), *editor->selectedObject(), clock);
    }

    // The first object of the design, whichever one is selected.
    const DesignObject& stored() const { return editor->design().objects.front(); }
    std::size_t steps() const { return editor->undoStack().steps.size(); }
};

// Labels of a flag row are joined, so flags A and B give "A+B". A row of a type not handled here
// gives "?".
inline std::string rowTitle(const InspectorRow& row)
{
    if (const auto* value = std::get_if<ValueRow>(&row))
        return value->spec.label;
    if (const auto* choice = std::get_if<ChoiceRow>(&row))
        return choice->title;
    if (const auto* flags = std::get_if<FlagRow>(&row)) {
        std::string text;
        for (const auto& flag : flags->flags)
            text += (text.empty() ? "" : "+") + flag.label;
        return text;
    }
    if (std::holds_alternative<UnderlayButtons>(row))
        return "Underlay";
    if (const auto* note = std::get_if<NoteRow>(&row))
        return "note: " + note->text;
    if (const auto* button = std::get_if<ButtonRow>(&row))
        return button->title;
    if (std::holds_alternative<LetteringTextRow>(row))
        return "Text";
    if (std::holds_alternative<FontRow>(row))
        return "Font";
    return "?";
}

inline std::vector<std::string> rowTitles(const std::vector<InspectorRow>& rows)
{
    std::vector<std::string> titles;
    for (const auto& row : rows)
        titles.push_back(rowTitle(row));
    return titles;
}

// Both the row type and the title must match, and the first match wins. Returning a copy lets
// callers pass a temporary list. T needs a default constructor for the case of no match.
template <class T>
T findRow(const std::vector<InspectorRow>& rows, const std::string& title)
{
    for (const auto& row : rows)
        if (const auto* typed = std::get_if<T>(&row); typed && rowTitle(row) == title)
            return *typed;
    ADD_FAILURE() << "no row " << title;
    return T{};
}

inline ValueRow valueRow(const ObjectInspector& inspector, const std::string& label)
{
    return findRow<ValueRow>(inspector.rows(), label);
}

// Searches inside the flag rows, since a row with several flags has a joined title that no single
// label equals.
inline Flag flagRow(const ObjectInspector& inspector, const std::string& label)
{
    for (const auto& row : inspector.rows())
        if (const auto* flags = std::get_if<FlagRow>(&row))
            for (const auto& flag : flags->flags)
                if (flag.label == label)
                    return flag;
    ADD_FAILURE() << "no flag " << label;
    return Flag{};
}

inline DesignObject locked(DesignObject object)
{
    object.modifyBase([](ObjectBase& b) { b.locked = true; });
    return object;
}

// With embedded false the object names its font by id only and carries no font data.
inline DesignObject lettering(std::uint64_t n, const std::string& text = "AB", bool embedded = true)
{
    LetteringParameters parameters;
    parameters.heightMM = 10;
    LetteringObject object(base(n, "Lettering " + std::to_string(n)), text, BuiltInFonts::satinSans().id, parameters);
    if (embedded)
        object.embeddedFont = BuiltInFonts::satinSans();
    return object;
}

inline DesignObject motif(std::uint64_t n)
{
    return MotifObject(base(n, "Motif"), line({{0, 0}, {40, 0}}), "chevron", MotifParameters());
}

inline DesignObject applique(std::uint64_t n)
{
    return AppliqueObject(base(n, "Applique"), line({{0, 0}, {30, 0}, {30, 30}, {0, 30}}, true), {},
                          AppliqueParameters{});
}

} // namespace qm::test
