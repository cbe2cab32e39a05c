/*
 * Turns the numeric codes of an error report into English text by table lookup, with a fallback
 * text for numbers that no table covers. The lookups are independent of each other and keep no
 * state. Their results are string literals, so a caller may hold the pointer for the whole run and
 * must not free it. Only the message lookup depends on the edition, for the program's own codes.
 */
#include "text/error_messages.h"

#include "text/edition.h"

namespace tpx {

namespace {

// The position of a text is its code less one. Repeated texts must keep their places, such as
// "Unknown Unit" for codes 14 and 20, or all later texts would shift. One text too many is a
// compile error; one too few would leave a null pointer at the end.
const char* const MESSAGES_1_TO_39[39] = {
    "Invalid Function Number", "File Not Found", "Path Not found", "No Handles Available", "Access Denied",
    "Invalid Handle", "Memory Control Blocks Destroyed", "Insufficient Memory", "Invalid Memory Block Address",
    "Invalid Environment", "Invalid Format", "Invalid Access Code", "Invalid Data", "Unknown Unit",
    "Invalid Drive", "Attempt to Remove Current Directory", "Not the Same Device", "No More Files",
    "Disk Write Protected", "Unknown Unit", "Drive Not Ready", "Unknown Command", "Data Error (Bad CRC)",
    "Bad Request Structure Length", "Seek Error", "Unknown Media Type", "Sector Not Found", "Out of Paper",
    "Write Fault", "Read Fault", "General Failure", "Sharing Violation", "Lock Violation", "Invalid Disk Change",
    "FCB Unavailable", "Sharing Buffer Overflow", "Code Page Mismatched", "Unable to Complete File Operation",
    "Disk Full",
};

const char* const MESSAGES_50_TO_72[23] = {
    "Network Request Not Supported", "Remote Computer Not Listening", "Duplicate Name on Network",
    "Network Name Not Found", "Network Busy", "Network Device No Longer Exists", "NetBIOS Command Limit Exceeded",
    "Network Adapter Error", "Incorrect Network Response", "Unexpected Network Error",
    "Incompatible Remote Adapter", "Print Queue Full", "Not Enough Space for Print File", "Print File Deleted",
    "Network Name Deleted", "Access Denied", "Network Device Type Incorrect", "Network Name Not Found",
    "Network Name Limit Exceeded", "NetBIOS Session Limit Exceeded", "Sharing Temporarily Paused",
    "Network Request Not Accepted", "Print or Disk Redirection is Paused",
};

const char* const MESSAGES_80_TO_90[11] = {
    "File Already Exists", "Duplicate FCB", "Cannot Make Directory Entry", "Fail in Interrupt 24h",
    "Too Many Redirections", "Duplicate Redirection", "Invalid Password", "Invalid Parameter",
    "Network Data Fault", "Function Not Supported by Newtork", "Required System Component Not Installed",
};

// Indexed by the code less 248, in the order of the ErrorCode values. OWN_32 has to keep the same
// order, since both tables are read with the same index.
const char* const OWN_16[8] = {
    "Cannot Find TPX16.EXE",
    "Insufficient Space on Disk to Create TPX16.SWH",
    "Insufficient Space on Disk to Create TPX16.CAL",
    "No Calibration Data for Low Precision Timer",
    "No Calibration Data for Medium Precision Timer",
    "No Calibration Data for High Precision Timer",
    "Insufficient Space on Disk to Create TPX16.PRN",
    "Insufficient Space on Disk to Create TPX16.LAP",
};

const char* const OWN_32[8] = {
    "Cannot Find TPX32.EXE",
    "Insufficient Space on Disk to Create TPX32.SWH",
    "Insufficient Space on Disk to Create TPX32.CAL",
    "No Calibration Data for Low Precision Timer",
    "No Calibration Data for Medium Precision Timer",
    "No Calibration Data for High Precision Timer",
    "Insufficient Space on Disk to Create TPX32.PRN",
    "Insufficient Space on Disk to Create TPX32.LAP",
};

// DOS functions 31h to 50h; 16h shares the first entry and 5Bh the last.
const char* functionByIndex(unsigned i) {
    // The index is the function number less 31h: 3Dh arrives as 0Ch and reads "Open File".
    switch (i) {
        case 0x00: return "Keyboard Input";
        case 0x01: return "Get Drive Parameter Block";
        case 0x05: return "Get Free Disk Space";
        case 0x08: return "Create Subdirectory";
        case 0x0A: return "Set Directory";
        case 0x0C: return "Open File";
        case 0x0D: return "Close File";
        case 0x0E: return "Read File";
        case 0x0F: return "Write File";
        case 0x10: return "Delete File";
        case 0x11: return "Move File Pointer";
        case 0x16: return "Get Current Directory";
        case 0x1D: return "Search for First Match";
        case 0x1E: return "Search for Next Match";
        case 0x1F: return "Create New File";
        default: return "Not Applicable";
    }
}

}  // namespace

const char* errorMessage(const Edition& edition, unsigned code) {
    if (code >= 1 && code <= 39) return MESSAGES_1_TO_39[code - 1];
    if (code >= 50 && code <= 72) return MESSAGES_50_TO_72[code - 50];
    if (code >= 80 && code <= 90) return MESSAGES_80_TO_90[code - 80];
    if (code == 101) return "Device not Selected";
    if (code >= 248 && code <= 255) return (edition.bits == 32 ? OWN_32 : OWN_16)[code - 248];
    if (code == 0 || code > 255) return "Unknown Error Code";
    // What is left are the gaps between the tables: 40 to 49, 73 to 79, 91 to 100 and 102 to 247.
    return "Reserved";
}

const char* functionName(std::uint8_t function, std::uint8_t subfunction) {
    // The one function whose subfunction matters: any value but 0 is named as the set call.
    if (function == 0x57) return subfunction == 0 ? "Get File Date and Time" : "Set File Date and Time";
    // 16h and 5Bh lie outside the range tested below, so they pass the index of their entry
    // directly; 5Bh less 31h would give 2Ah, which has no case.
    if (function == 0x16) return functionByIndex(0);
    if (function == 0x5B) return functionByIndex(0x1F);
    if (function >= 0x31 && function <= 0x50) return functionByIndex(function - 0x31u);
    return "Not Applicable";
}

const char* locusName(unsigned locus) {
    static const char* const NAMES[5] = {"Unknown", "Block Device", "Network", "Serial Device", "Memory Related"};
    // The lower bound matters for locus 0, where locus - 1 would wrap round to a huge unsigned
    // index.
    return locus >= 1 && locus <= 5 ? NAMES[locus - 1] : "Unknown Locus Code";
}

const char* className(unsigned errorClass) {
    static const char* const NAMES[13] = {
        "Out of Resource", "Temporary Situation", "Authorization", "Internal", "Hardware Failure",
        "System Failure", "Application Program Error", "Not Found", "Bad Format", "Locked", "Media",
        "Already Exists", "Unknown",
    };
    if (errorClass >= 1 && errorClass <= 13) return NAMES[errorClass - 1];
    // Numbers 14 to 21 read differently from 0 and those above 25, which end in the default.
    if (errorClass >= 14 && errorClass <= 21) return "Reserved";
    switch (errorClass) {
        case 22: return "Out of Range/Invalid Entry";
        case 23: return "Incomplete";
        case 24: return "Corrupted";
        case 25: return "Complete";
        default: return "Unknown Class Code";
    }
}

const char* actionName(unsigned action) {
    static const char* const NAMES[8] = {
        "Retry", "Delay Then Retry", "Enter Correct Data", "Abort Application With Cleanup",
        "Abort Application Without Cleanup", "Ignore Error", "Correct Error, Then Retry", "Use Unsubstituted Drive",
    };
    // Action 8 is the last entry; 0 and numbers from 9 up get the fallback text.
    return action >= 1 && action <= 8 ? NAMES[action - 1] : "Unknown Action Code";
}

}  // namespace tpx
