#pragma once

#include <QString>

namespace gradio {

// Why a reference typed by a person cannot name a Space, judged by the rules that resolving it
// follows (hub id, hosted-domain address, other address or bare host) without asking the
// network, in a sentence that says what to type; empty when it can. A host must be dotted,
// localhost or an IP address: a single word is not taken for one.
QString referenceProblem(const QString& reference);

} // namespace gradio
