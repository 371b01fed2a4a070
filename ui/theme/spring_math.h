#pragma once

// The motion of a damped spring pulling a value towards its target, solved in closed form so that
// any moment can be computed directly, however long the frame was.
namespace spring {

struct Parameters {
    double stiffness = 100;
    double damping = 10;
    double mass = 1;
};

// Displacement from the target and velocity, in value units and value units per second.
struct State {
    double displacement = 0;
    double velocity = 0;
};

// The state `seconds` after `start`.
State evolve(const Parameters& spring, const State& start, double seconds);

// The damping at which the spring returns as fast as it can without overshooting.
double criticalDamping(double stiffness, double mass);

// Whether the motion has come close enough to rest to snap to the target.
bool atRest(const State& state, double restDelta, double restSpeed);

} // namespace spring
