// What a session asks of stored PL/SQL. The interpreter and the stored units sit above
// the server (they run SQL through its sessions), so the server knows them only
// through this interface; the engine's entry installs the implementation.
#pragma once

#include "translator/translator.h"

#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

namespace vxsim {

class SessionImpl;
class StatementImpl;

// The statement triggers of one DML statement, alive while it runs.
class StatementTriggers
{
public:
    virtual ~StatementTriggers() = default;
    virtual bool any() const = 0;
    virtual void fire(bool before) = 0;
};

class UnitRuntime
{
public:
    virtual ~UnitRuntime() = default;
    // The SQL functions stored units need on a session's connection (vx_plcall ...).
    virtual void registerFunctions(sqlite3 *db) = 0;
    // Runs a PL/SQL block, the statement's text.
    virtual void runBlock(StatementImpl &st) = 0;
    // CREATE, ALTER and DROP of procedures, functions, packages, triggers and types.
    virtual void unitDdl(const sql::Statement &s) = 0;
    // DML on a view with INSTEAD OF triggers for it: runs them for each row instead.
    virtual bool insteadOf(StatementImpl &st, const sql::Statement &s) = 0;
    virtual std::unique_ptr<StatementTriggers> statementTriggers(const sql::Statement &s,
                                                                 int64_t table) = 0;
    // Row triggers are running, inside the statement that fired them.
    virtual bool inRowTrigger() const = 0;
    // A type of the schema that is an object type (a column may have it as its type).
    virtual bool isObjectType(const std::string &owner, const std::string &name) = 0;
    virtual decltype(TranslateContext::storedFunction) storedFunctionHook() = 0;
    virtual decltype(TranslateContext::objectMember) objectMemberHook() = 0;
};

using UnitRuntimeFactory = std::unique_ptr<UnitRuntime> (*)(SessionImpl &);
// Set once by the engine's entry before the first session.
void setUnitRuntimeFactory(UnitRuntimeFactory factory);
UnitRuntimeFactory unitRuntimeFactory();

} // namespace vxsim
