// The versions of the program's schema, each the statements that make it from the one before.
// The change of an account is done by the functions here, each one whole transaction, so that the
// rules of a change hold on the server whatever client sends it, and a role that may only call
// them (and read) cannot rewrite the history. Run by `bank init` with the search_path set to the
// schema they are made in, which every function keeps (SET search_path FROM CURRENT), so that no
// caller's search_path changes which tables a function reaches.
#include "database/schema.h"

namespace bank {
namespace {

// Version 1: the accounts, the administrator's credential, the journal and the changes.
//
// Money is a count of millionths of a yuan in a bigint, whose range is the program's range of
// money. Texts are UTF-8 (the database's encoding) and hold 1 to 19 bytes counted in GB18030,
// the longest form any counter's console writes them in, so that what one counter accepts every
// other accepts; no whitespace or control character.
//
// The journal has one row per movement, with the account's state after it. Its sequence is the
// database's: the rows of one account are in commit order (their account's row lock orders
// them); rows of two accounts committed at the same moment may be numbered in the other order,
// and a transaction that rolled back leaves a gap. Each row's chain is the SHA-256 of the chain
// of its account number's row before (32 zero bytes for the first) followed by the row's text
// (bank_row_text), so that commits on different accounts never wait for each other while a row
// changed, removed or put in by hand breaks its account's chain. The change id, made by the
// counter before its transaction, lies outside the chained text: it names the change, so that a
// counter whose connection broke can find out whether it was made.
//
// That look-up proves nothing while the change's own transaction may still commit (its
// statement still on its way, or waiting for a row lock). Each change therefore first takes an
// advisory lock of its id and gives up when the id's fate is already recorded; bank_settle
// takes the same lock, so it waits for a change still running, and then records the fate it
// finds, after which the change can no longer be made.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE bank_schema (
  one boolean PRIMARY KEY DEFAULT true CHECK (one),
  version integer NOT NULL
);
COMMENT ON TABLE bank_schema IS 'bank: the version of this program''s tables';

CREATE FUNCTION bank_text_fits(t text) RETURNS boolean
  LANGUAGE sql IMMUTABLE STRICT SET search_path FROM CURRENT
  AS $$ SELECT octet_length(convert_to(t, 'GB18030')) BETWEEN 1 AND 19
               AND t !~ '[\x01-\x20\x7f-\x9f]' $$;

CREATE FUNCTION bank_verifier_fits(v text) RETURNS boolean
  LANGUAGE sql IMMUTABLE STRICT SET search_path FROM CURRENT
  AS $$ SELECT octet_length(v) <= 127 AND v ~ '^\$argon2id\$[!-~]+$' $$;

CREATE SEQUENCE bank_account_listed;
CREATE TABLE bank_account (
  number text PRIMARY KEY CHECK (bank_text_fits(number)),
  name text NOT NULL CHECK (bank_text_fits(name)),
  idcard text NOT NULL CHECK (bank_text_fits(idcard)),
  verifier text NOT NULL CHECK (bank_verifier_fits(verifier)),
  balance bigint NOT NULL CHECK (balance >= 0),
  -- The listing's order: the order in which the accounts were opened.
  listed bigint NOT NULL UNIQUE DEFAULT nextval('bank_account_listed'),
  -- The sequence of the account's last journal row.
  last_seq bigint
);
ALTER SEQUENCE bank_account_listed OWNED BY bank_account.listed;

CREATE TABLE bank_admin (
  one boolean PRIMARY KEY DEFAULT true CHECK (one),
  verifier text NOT NULL CHECK (bank_verifier_fits(verifier)),
  set_at timestamptz NOT NULL DEFAULT clock_timestamp(),
  counter_host text NOT NULL,
  counter_user text NOT NULL,
  change_id uuid
);

CREATE SEQUENCE bank_journal_seq;
CREATE TABLE bank_journal (
  seq bigint PRIMARY KEY DEFAULT nextval('bank_journal_seq'),
  at timestamptz NOT NULL DEFAULT clock_timestamp(),  -- the server's clock
  kind text NOT NULL
    CHECK (kind IN ('open', 'deposit', 'withdraw', 'password', 'holder', 'close', 'changed')),
  number text NOT NULL CHECK (bank_text_fits(number)),
  name text NOT NULL CHECK (bank_text_fits(name)),
  idcard text NOT NULL CHECK (bank_text_fits(idcard)),
  verifier text NOT NULL CHECK (bank_verifier_fits(verifier)),
  -- The movement: deposited, withdrawn, opened with, closed with; for 'changed' the signed
  -- difference of the balance found from the one journaled.
  amount bigint NOT NULL,
  balance bigint NOT NULL CHECK (balance >= 0),  -- after the movement
  previous bigint,  -- the sequence of the row before of the same number
  counter_host text NOT NULL,  -- the counter's machine
  counter_user text NOT NULL,  -- its user
  db_role text NOT NULL,  -- the role it connected as
  change_id uuid UNIQUE,
  chain bytea NOT NULL CHECK (octet_length(chain) = 32),
  CHECK (CASE kind
           WHEN 'open' THEN amount = balance AND balance >= 5000000
           WHEN 'deposit' THEN amount >= 0
           WHEN 'withdraw' THEN amount >= 0
           WHEN 'close' THEN amount >= 0 AND balance = 0
           WHEN 'changed' THEN true
           ELSE amount = 0
         END)
);
ALTER SEQUENCE bank_journal_seq OWNED BY bank_journal.seq;
CREATE INDEX bank_journal_number ON bank_journal (number, seq);

-- The fate of each change whose counter lost the answer to it, as bank_settle found it once the
-- counter could connect again: made (its journal row holds the id) or not made (and never to
-- be). The number and the amount are the counter's, for a statement to show what was tried.
CREATE TABLE bank_fate (
  change_id uuid PRIMARY KEY,
  made boolean NOT NULL,
  kind text NOT NULL
    CHECK (kind IN ('open', 'deposit', 'withdraw', 'password', 'holder', 'close', 'admin')),
  number text,
  amount bigint,
  at timestamptz NOT NULL DEFAULT clock_timestamp(),
  counter_host text NOT NULL,
  counter_user text NOT NULL,
  db_role text NOT NULL DEFAULT session_user
);
CREATE INDEX bank_fate_number ON bank_fate (number, at);

-- Takes the lock of a change id for the rest of the transaction: true when the id's fate is
-- recorded already, so that the change may not be made. The two-key advisory locks are apart
-- from bank init's one-key lock.
CREATE FUNCTION bank_fenced(p_change uuid) RETURNS boolean
  LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
BEGIN
  IF p_change IS NULL THEN
    RETURN false;
  END IF;
  PERFORM pg_advisory_xact_lock(1650552427, hashtext(p_change::text));
  RETURN EXISTS (SELECT 1 FROM bank_fate f WHERE f.change_id = p_change);
END $$;

-- The chained text of a row: every field but the chain and the change id, each text after its
-- length in bytes, so that no two rows give one text.
CREATE FUNCTION bank_row_text(seq bigint, at timestamptz, kind text, number text, name text,
    idcard text, verifier text, amount bigint, balance bigint, previous bigint,
    counter_host text, counter_user text, db_role text) RETURNS text
  LANGUAGE sql IMMUTABLE SET search_path FROM CURRENT
  AS $$ SELECT concat_ws(' ', seq, (extract(epoch FROM at) * 1000000)::bigint, kind,
                         octet_length(number) || ':' || number, octet_length(name) || ':' || name,
                         octet_length(idcard) || ':' || idcard,
                         octet_length(verifier) || ':' || verifier, amount, balance,
                         coalesce(previous, 0), octet_length(counter_host) || ':' || counter_host,
                         octet_length(counter_user) || ':' || counter_user,
                         octet_length(db_role) || ':' || db_role) $$;

CREATE FUNCTION bank_chain(before bytea, row_text text) RETURNS bytea
  LANGUAGE sql IMMUTABLE SET search_path FROM CURRENT
  AS $$ SELECT sha256(coalesce(before, decode(repeat('00', 32), 'hex'))
                      || convert_to(row_text, 'UTF8')) $$;

-- Adds a journal row after the last one of its number, chained to it; gives its sequence. The
-- caller holds what orders the rows of the number: the account's row lock, or for an opening
-- the number's unique key.
CREATE FUNCTION bank_add_row(p_kind text, p_number text, p_name text, p_idcard text,
    p_verifier text, p_amount bigint, p_balance bigint, p_change uuid, p_host text,
    p_user text) RETURNS bigint
  LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
DECLARE
  v_previous bigint;
  v_before bytea;
  -- Taken as late as the transaction allows, so that the sequence mostly follows the commits.
  v_seq bigint := nextval('bank_journal_seq');
  v_at timestamptz := clock_timestamp();
  v_role text := session_user;
BEGIN
  SELECT j.seq, j.chain INTO v_previous, v_before FROM bank_journal j
    WHERE j.number = p_number ORDER BY j.seq DESC LIMIT 1;
  INSERT INTO bank_journal (seq, at, kind, number, name, idcard, verifier, amount, balance,
                            previous, counter_host, counter_user, db_role, change_id, chain)
    VALUES (v_seq, v_at, p_kind, p_number, p_name, p_idcard, p_verifier, p_amount, p_balance,
            v_previous, p_host, p_user, v_role, p_change,
            bank_chain(v_before, bank_row_text(v_seq, v_at, p_kind, p_number, p_name, p_idcard,
                                               p_verifier, p_amount, p_balance, v_previous,
                                               p_host, p_user, v_role)));
  RETURN v_seq;
END $$;

-- An account row that no longer says what its last journal row says (changed with SQL by
-- hand, or put in by hand) gets a 'changed' row first, as a hand edit of the folder's file does.
-- The caller holds the row's lock.
CREATE FUNCTION bank_found_again(a bank_account, p_host text, p_user text) RETURNS void
  LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
DECLARE
  j bank_journal;
  v_known boolean;
  v_seq bigint;
BEGIN
  SELECT * INTO j FROM bank_journal x WHERE x.number = a.number ORDER BY x.seq DESC LIMIT 1;
  v_known := FOUND AND j.kind <> 'close';
  IF v_known AND j.seq = a.last_seq AND j.name = a.name AND j.idcard = a.idcard
     AND j.verifier = a.verifier AND j.balance = a.balance THEN
    RETURN;
  END IF;
  v_seq := bank_add_row('changed', a.number, a.name, a.idcard, a.verifier,
                        a.balance - CASE WHEN v_known THEN j.balance ELSE 0 END, a.balance,
                        NULL, p_host, p_user);
  UPDATE bank_account x SET last_seq = v_seq WHERE x.number = a.number;
END $$;

-- A change of the account that a login found (its number and stored verifier), as one
-- transaction: the account locked and found again, the change checked against the balance as
-- it stands, the journal row added, the account changed. The outcome is 'done' with the account
-- as it now is (for a closing, as it was), or the refusal: 'account_gone' (closed, or its
-- password changed, meanwhile), 'invalid_amount', 'insufficient_funds', 'settled' (its id's
-- fate was recorded as not made before it came).
CREATE FUNCTION bank_change(p_number text, p_verifier text, p_kind text, p_amount bigint,
    p_new_verifier text, p_name text, p_idcard text, p_change uuid, p_host text, p_user text,
    OUT outcome text, OUT a_number text, OUT a_name text, OUT a_idcard text,
    OUT a_verifier text, OUT a_balance bigint)
  LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
DECLARE
  a bank_account;
  v_balance bigint;
  v_seq bigint;
BEGIN
  IF bank_fenced(p_change) THEN
    outcome := 'settled';
    RETURN;
  END IF;
  SELECT * INTO a FROM bank_account x
    WHERE x.number = p_number AND x.verifier = p_verifier FOR UPDATE;
  IF NOT FOUND THEN
    outcome := 'account_gone';
    RETURN;
  END IF;
  v_balance := a.balance;
  IF p_kind = 'deposit' THEN
    -- A negative deposit would be a withdrawal without the balance test.
    IF p_amount IS NULL OR p_amount < 0 OR a.balance > 9223372036854775807 - p_amount THEN
      outcome := 'invalid_amount';
      RETURN;
    END IF;
    v_balance := a.balance + p_amount;
  ELSIF p_kind = 'withdraw' THEN
    -- A negative withdrawal would create money.
    IF p_amount IS NULL OR p_amount < 0 THEN
      outcome := 'invalid_amount';
      RETURN;
    END IF;
    IF p_amount > a.balance THEN
      outcome := 'insufficient_funds';
      RETURN;
    END IF;
    v_balance := a.balance - p_amount;
  ELSIF p_kind = 'password' THEN
    a.verifier := p_new_verifier;
  ELSIF p_kind = 'holder' THEN
    a.name := p_name;
    a.idcard := p_idcard;
  ELSIF p_kind <> 'close' THEN
    RAISE EXCEPTION 'bank_change: no change of kind %', p_kind;
  END IF;
  PERFORM bank_found_again(x, p_host, p_user) FROM bank_account x WHERE x.number = p_number;
  IF p_kind = 'close' THEN
    DELETE FROM bank_account x WHERE x.number = a.number;
    PERFORM bank_add_row('close', a.number, a.name, a.idcard, a.verifier, a.balance, 0,
                         p_change, p_host, p_user);
  ELSE
    v_seq := bank_add_row(p_kind, a.number, a.name, a.idcard, a.verifier,
                          CASE WHEN p_kind IN ('deposit', 'withdraw') THEN p_amount ELSE 0 END,
                          v_balance, p_change, p_host, p_user);
    UPDATE bank_account x
      SET name = a.name, idcard = a.idcard, verifier = a.verifier, balance = v_balance,
          last_seq = v_seq
      WHERE x.number = a.number;
    a.balance := v_balance;
  END IF;
  outcome := 'done';
  a_number := a.number;
  a_name := a.name;
  a_idcard := a.idcard;
  a_verifier := a.verifier;
  a_balance := a.balance;
END $$;

-- An opening, as one transaction: 'done', 'invalid_amount' (below the opening's 5 yuan), or
-- 'number_in_use'. Of two counters opening one number at once, the second waits on the unique
-- key until the first has committed, and is then refused.
CREATE FUNCTION bank_open(p_number text, p_name text, p_idcard text, p_verifier text,
    p_balance bigint, p_change uuid, p_host text, p_user text, OUT outcome text)
  LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
DECLARE
  v_seq bigint;
BEGIN
  IF bank_fenced(p_change) THEN
    outcome := 'settled';
    RETURN;
  END IF;
  IF p_balance IS NULL OR p_balance < 5000000 THEN
    outcome := 'invalid_amount';
    RETURN;
  END IF;
  INSERT INTO bank_account (number, name, idcard, verifier, balance)
    VALUES (p_number, p_name, p_idcard, p_verifier, p_balance)
    ON CONFLICT (number) DO NOTHING;
  IF NOT FOUND THEN
    outcome := 'number_in_use';
    RETURN;
  END IF;
  v_seq := bank_add_row('open', p_number, p_name, p_idcard, p_verifier, p_balance, p_balance,
                        p_change, p_host, p_user);
  UPDATE bank_account x SET last_seq = v_seq WHERE x.number = p_number;
  outcome := 'done';
END $$;

-- The administrator's first password, set once: false when a counter set one before (or when
-- the change id's fate was recorded as not made before it came).
CREATE FUNCTION bank_set_admin(p_verifier text, p_host text, p_user text,
    p_change uuid DEFAULT NULL) RETURNS boolean
  LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
BEGIN
  IF bank_fenced(p_change) THEN
    RETURN false;
  END IF;
  INSERT INTO bank_admin (verifier, counter_host, counter_user, change_id)
    VALUES (p_verifier, p_host, p_user, p_change) ON CONFLICT (one) DO NOTHING;
  RETURN FOUND;
END $$;

-- The fate of a change whose answer its counter lost: waits for the change's own transaction if
-- it still runs (the id's lock), then records whether it was made, once; what was recorded
-- stands from then on. Gives whether it was made and, when it was a change of an account, the
-- journal row it made.
CREATE FUNCTION bank_settle(p_change uuid, p_kind text, p_number text, p_amount bigint,
    p_host text, p_user text, OUT made boolean, OUT a_number text, OUT a_name text,
    OUT a_idcard text, OUT a_verifier text, OUT a_balance bigint, OUT a_amount bigint)
  LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
DECLARE
  j bank_journal;
BEGIN
  IF NOT bank_fenced(p_change) THEN
    made := EXISTS (SELECT 1 FROM bank_journal x WHERE x.change_id = p_change)
            OR EXISTS (SELECT 1 FROM bank_admin x WHERE x.change_id = p_change);
    INSERT INTO bank_fate (change_id, made, kind, number, amount, counter_host, counter_user)
      VALUES (p_change, made, p_kind, p_number, p_amount, p_host, p_user);
  END IF;
  SELECT f.made INTO made FROM bank_fate f WHERE f.change_id = p_change;
  SELECT * INTO j FROM bank_journal x WHERE x.change_id = p_change;
  IF FOUND THEN
    a_number := j.number;
    a_name := j.name;
    a_idcard := j.idcard;
    a_verifier := j.verifier;
    a_balance := j.balance;
    a_amount := j.amount;
  END IF;
END $$;

-- The changes run with their owner's rights, for the roles given the right to call them; the
-- rest of the program's functions only for them and for what reads the journal.
ALTER FUNCTION bank_change(text, text, text, bigint, text, text, text, uuid, text, text)
  SECURITY DEFINER;
ALTER FUNCTION bank_open(text, text, text, text, bigint, uuid, text, text) SECURITY DEFINER;
ALTER FUNCTION bank_set_admin(text, text, text, uuid) SECURITY DEFINER;
ALTER FUNCTION bank_settle(uuid, text, text, bigint, text, text) SECURITY DEFINER;
REVOKE EXECUTE ON FUNCTION
  bank_change(text, text, text, bigint, text, text, text, uuid, text, text),
  bank_open(text, text, text, text, bigint, uuid, text, text),
  bank_set_admin(text, text, text, uuid),
  bank_settle(uuid, text, text, bigint, text, text),
  bank_add_row(text, text, text, text, text, bigint, bigint, uuid, text, text),
  bank_found_again(bank_account, text, text),
  bank_fenced(uuid)
  FROM PUBLIC;

-- The server's side of a counter that went silent: a transaction left open is ended after a
-- minute, and a connection whose peer is gone is found by keepalives within about a minute,
-- so that neither holds a row lock that other counters wait for. Set for the database when
-- init's role owns it; docs/database.md gives the lines for the others.
DO $$
BEGIN
  EXECUTE format('ALTER DATABASE %I SET idle_in_transaction_session_timeout = %L',
                 current_database(), '60s');
  EXECUTE format('ALTER DATABASE %I SET tcp_keepalives_idle = 30', current_database());
  EXECUTE format('ALTER DATABASE %I SET tcp_keepalives_interval = 10', current_database());
  EXECUTE format('ALTER DATABASE %I SET tcp_keepalives_count = 3', current_database());
EXCEPTION WHEN insufficient_privilege THEN
  RAISE NOTICE 'bank init: not the database''s owner; its session settings are left as they are';
END $$;

-- The journal rows whose chain does not hold: 'previous' where the row before of the same
-- number is not the one the row names (a row removed or put in before it), 'changed' where the
-- row's chain is not the digest of its chain before and its text.
CREATE FUNCTION bank_chain_faults(OUT seq bigint, OUT number text, OUT fault text)
  RETURNS SETOF record
  LANGUAGE sql STABLE SET search_path FROM CURRENT AS $$
  SELECT j.seq, j.number,
         CASE WHEN j.previous IS DISTINCT FROM j.before THEN 'previous' ELSE 'changed' END
    FROM (SELECT x.*, lag(x.seq) OVER w AS before, lag(x.chain) OVER w AS before_chain
            FROM bank_journal x WINDOW w AS (PARTITION BY x.number ORDER BY x.seq)) j
   WHERE j.previous IS DISTINCT FROM j.before
      OR j.chain <> bank_chain(j.before_chain,
                               bank_row_text(j.seq, j.at, j.kind, j.number, j.name, j.idcard,
                                             j.verifier, j.amount, j.balance, j.previous,
                                             j.counter_host, j.counter_user, j.db_role))
   ORDER BY j.seq
$$;
)sql";

constexpr schema_step kSteps[] = {{1, kVersion1}};

}  // namespace

std::span<const schema_step> schema_steps() {
  return kSteps;
}

int schema_version() {
  return kSteps[std::size(kSteps) - 1].version;
}

}  // namespace bank
