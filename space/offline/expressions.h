#pragma once

#include "space/offline/apertium_pipeline.h"

#include <QCoroTask>
#include <QString>

// The translation of `text` by the apertium mode `mode` running in `pipeline`, with everyday
// expressions that apertium renders word by word ("please" as the verb "complacer", "excuse
// me" as "me me disculpo") given their usual translation instead. The words around each one
// are still apertium's. A mode with no expressions listed translates as the pipeline alone.
// Throws a Failure as the pipeline does.
QCoro::Task<QString> translateWithExpressions(ApertiumPipeline& pipeline, QString mode,
                                              QString text);
