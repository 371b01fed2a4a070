/*
 * Solves the damped spring equation for a given moment, with one of three formulas chosen by the
 * damping ratio: critical, oscillating or overdamped. Nothing is kept between calls, so the result
 * depends only on the arguments.
 */
#include "ui/theme/spring_math.h"

#include <cmath>

namespace spring {

State evolve(const Parameters& spring, const State& start, double seconds) {
    const double x0 = start.displacement;
    const double v0 = start.velocity;
    const double t = seconds;
    // Stiffness and mass must be positive. Stiffness 500, damping 25 and mass 1 give omega 22.36
    // and zeta 0.559, so that spring oscillates.
    const double omega = std::sqrt(spring.stiffness / spring.mass);
    const double zeta = spring.damping / (2 * std::sqrt(spring.stiffness * spring.mass));

    // Within this band the closed forms on either side lose precision; the critical one is exact
    // enough there.
    if (std::abs(zeta - 1) < 1e-9) {
        const double decay = std::exp(-omega * t);
        const double b = v0 + omega * x0;
        return {(x0 + b * t) * decay, (v0 - omega * b * t) * decay};
    }
    // A swing at omegaD inside an envelope that decays at rate alpha.
    if (zeta < 1) {
        const double alpha = zeta * omega;
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        const double decay = std::exp(-alpha * t);
        const double c = std::cos(omegaD * t);
        const double s = std::sin(omegaD * t);
        return {decay * (x0 * c + (v0 + alpha * x0) / omegaD * s),
                decay * (v0 * c - (alpha * v0 + omega * omega * x0) / omegaD * s)};
    }
    // Two exponentials without a swing; a and b are chosen so that a + b = x0 and r1 * a + r2 * b
    // = v0.
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * omega + root;
    const double r2 = -zeta * omega - root;
    const double a = (v0 - r2 * x0) / (r1 - r2);
    const double b = x0 - a;
    const double e1 = std::exp(r1 * t);
    const double e2 = std::exp(r2 * t);
    return {a * e1 + b * e2, r1 * a * e1 + r2 * b * e2};
}

double criticalDamping(double stiffness, double mass) {
    return 2 * std::sqrt(stiffness * mass);
}

// Both limits must hold, because a swinging spring crosses its target at speed with no
// displacement.
bool atRest(const State& state, double restDelta, double restSpeed) {
    return std::abs(state.displacement) <= restDelta && std::abs(state.velocity) <= restSpeed;
}

} // namespace spring
