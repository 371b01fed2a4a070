#pragma once

#include <QString>

namespace gradio {

// Why a reference typed by a person cannot name a Space, judged by the rules that resolving it
// follows (hub id, hosted-domain address, other address or bare host) without asking the
// network; empty when it can.
QString referenceProblem(const QString& reference);

} // namespace gradio
