// Windows: starting the rule-check tool as one step for a thread that ends
// the process. The tool is created suspended and then put in the job that
// kills it when this process goes; a process ended between the two would
// leave it suspended outside the job for good, holding the standard
// handles it inherited. The console control handler takes this lock before
// it ends the program.
#ifndef ORVEL_OS_TOOL_START_LOCK_H
#define ORVEL_OS_TOOL_START_LOCK_H

namespace QIFValidation::os {

// Held while it lives; one lock for the whole process, recursive.
class ToolStartHeld {
public:
    ToolStartHeld();
    ~ToolStartHeld();
    ToolStartHeld(const ToolStartHeld&) = delete;
    ToolStartHeld& operator=(const ToolStartHeld&) = delete;
};

}  // namespace QIFValidation::os

#endif
