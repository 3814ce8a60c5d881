#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace qm {

// The grid as assistive technology sees it: a list labelled "Design gallery" whose value
// counts designs, selected designs and columns, with one item per design named by its file,
// described by its summary, marked selected, and offering "Open" (the default) and "Select".
QAccessibleInterface* galleryAccessibleFactory(const QString& className, QObject* object);

} // namespace qm
