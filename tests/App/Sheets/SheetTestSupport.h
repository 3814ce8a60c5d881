#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

namespace qm::test {

// The root's child of the type with the object name; a failure when there is none.
template <class T>
T* named(QWidget& root, const QString& name)
{
    auto* found = root.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

} // namespace qm::test
