// Makes the Qt test executables of the ThreadSanitizer build check our code
// and not Qt's, and see the order Qt's queued calls give between threads
// (qtthreadsanitizer.cpp says how). Called by the Qt test mains before the
// application object is made; does nothing in other builds.
#pragma once

namespace testsupport {

void PrepareQtForThreadSanitizer();

} // namespace testsupport

// What Qt's event queue makes and hands over for a queued call, with locks
// ThreadSanitizer does not see: the copies of a queued signal's arguments of
// our own types (made by Qt's metatype helpers, compiled into our code) and
// the call objects of connect and QMetaObject::invokeMethod (with a lambda's
// captures), made on one thread and called or freed on another. A report
// with one of these frames in a stack is about such a copy, not about what
// our code shares. (Part of every test executable's suppressions; they match
// nothing outside Qt.)
#define MARLPINE_QT_QUEUE_TSAN_SUPPRESSIONS                                                                            \
    "race:QtMetaTypePrivate::QMetaTypeFunctionHelper\n"                                                                \
    "race:QtPrivate::QSlotObjectBase::QSlotObjectBase(\n"                                                              \
    "race:::QSlotObject(\n"                                                                                            \
    "race:::QStaticSlotObject(\n"                                                                                      \
    "race:::QFunctorSlotObject(\n"
