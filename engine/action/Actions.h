// Every action in one include.
#pragma once

#include "engine/action/Action.h"
#include "engine/action/ActionEase.h"
#include "engine/action/ActionManager.h"
#include "engine/action/Animate.h"
#include "engine/action/Animation.h"
#include "engine/action/CardinalSplineTo.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/action/Repeat.h"
#include "engine/action/Sequence.h"
#include "engine/action/Spawn.h"
