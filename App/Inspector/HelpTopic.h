#pragma once

// The inspector's help buttons name topics of the one help reference.
#include "App/Help/HelpTopic.h"
