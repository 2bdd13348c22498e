// The teacher's page: signs in, lists the classes, shows a class's table of
// students and questions, and changes classes and assignments through the
// server's /teach/api routes. The session lives in an HttpOnly cookie; every
// change carries the session's CSRF token. Texts come from the server's
// answers and are set as text, never as markup.
"use strict";

const TEXTS = {
  en: {
    app_title: "Molarion: classes",
    language: "Tiếng Việt",
    sign_out: "Sign out",
    sign_in_title: "Sign in as a teacher",
    email: "E-mail address",
    password: "Password",
    sign_in: "Sign in",
    classes_title: "Your classes",
    no_classes: "You have no class yet.",
    new_class_name: "New class",
    create_class: "Create class",
    back: "Back to the classes",
    join_code: "Join code",
    renew_code: "New code",
    export_csv: "Export as CSV",
    table_title: "Students and questions",
    table_caption: "Passed questions of the class's assignments",
    no_students: "No student has joined yet. Give them the join code.",
    summary_title: "Whole class",
    assignments_title: "Assignments",
    new_assignment: "New assignment",
    edit_assignment: "Edit assignment",
    assignment_title: "Title",
    assignment_due: "Due",
    assignment_questions: "Question numbers (for example 1 2 5)",
    save_assignment: "Set assignment",
    save_changes: "Save changes",
    cancel: "Cancel",
    edit: "Edit",
    delete: "Delete",
    remove: "Remove",
    student: "Student",
    hints: "Hints used",
    last_active: "Last active",
    never: "never",
    question: "Question {0}",
    passed_mark: "passed",
    open_mark: "not yet",
    students_count: "{0} students",
    passed_by: "Question {0}: passed by {1} of {2}",
    most_missed: "Most often missed: {0}",
    none_missed: "Every student has passed every question.",
    assignment_line: "{0}: questions {1}, due {2}",
    confirm_remove: "Remove {0} from the class? Their own progress stays theirs.",
    confirm_renew: "Make a new join code? The old one stops working.",
    confirm_delete: "Delete the assignment {0}?",
    signed_in_as: "Signed in as {0}",
    bad_questions: "Give question numbers from 1, separated by spaces or commas.",
    failed: "That did not work: {0}",
    offline: "The server cannot be reached.",
  },
  vi: {
    app_title: "Molarion: lớp học",
    language: "English",
    sign_out: "Đăng xuất",
    sign_in_title: "Đăng nhập dành cho giáo viên",
    email: "Địa chỉ e-mail",
    password: "Mật khẩu",
    sign_in: "Đăng nhập",
    classes_title: "Các lớp của bạn",
    no_classes: "Bạn chưa có lớp nào.",
    new_class_name: "Lớp mới",
    create_class: "Tạo lớp",
    back: "Quay lại danh sách lớp",
    join_code: "Mã vào lớp",
    renew_code: "Mã mới",
    export_csv: "Xuất tệp CSV",
    table_title: "Học sinh và câu hỏi",
    table_caption: "Các câu hỏi đã hoàn thành trong bài được giao",
    no_students: "Chưa có học sinh nào vào lớp. Hãy đưa mã vào lớp cho các em.",
    summary_title: "Cả lớp",
    assignments_title: "Bài được giao",
    new_assignment: "Bài giao mới",
    edit_assignment: "Sửa bài giao",
    assignment_title: "Tiêu đề",
    assignment_due: "Hạn nộp",
    assignment_questions: "Số thứ tự câu hỏi (ví dụ 1 2 5)",
    save_assignment: "Giao bài",
    save_changes: "Lưu thay đổi",
    cancel: "Hủy",
    edit: "Sửa",
    delete: "Xóa",
    remove: "Xóa khỏi lớp",
    student: "Học sinh",
    hints: "Số gợi ý đã dùng",
    last_active: "Hoạt động gần nhất",
    never: "chưa có",
    question: "Câu {0}",
    passed_mark: "đã xong",
    open_mark: "chưa",
    students_count: "{0} học sinh",
    passed_by: "Câu {0}: {1} trên {2} học sinh đã xong",
    most_missed: "Hay bị bỏ lỡ nhất: {0}",
    none_missed: "Mọi học sinh đã hoàn thành mọi câu hỏi.",
    assignment_line: "{0}: câu {1}, hạn {2}",
    confirm_remove: "Xóa {0} khỏi lớp? Tiến độ của em vẫn được giữ.",
    confirm_renew: "Tạo mã vào lớp mới? Mã cũ sẽ không dùng được nữa.",
    confirm_delete: "Xóa bài giao {0}?",
    signed_in_as: "Đã đăng nhập: {0}",
    bad_questions: "Hãy nhập số thứ tự câu hỏi từ 1, cách nhau bằng dấu cách hoặc dấu phẩy.",
    failed: "Không thực hiện được: {0}",
    offline: "Không kết nối được với máy chủ.",
  },
};

const state = {
  language: "en",
  csrf: "",
  classId: "",
  table: null,
  editing: "", // the ID of the assignment being edited
};

const $ = (id) => document.getElementById(id);

function t(key, ...values) {
  const text = (TEXTS[state.language] && TEXTS[state.language][key]) || TEXTS.en[key] || key;
  return text.replace(/\{(\d)\}/g, (_, i) => String(values[Number(i)]));
}

function element(tag, text, className) {
  const e = document.createElement(tag);
  if (text !== undefined) e.textContent = text;
  if (className) e.className = className;
  return e;
}

function say(text, isError) {
  const status = $("status");
  status.textContent = text || "";
  status.classList.toggle("error", Boolean(isError));
}

// One request to the server: JSON both ways, the CSRF token on changes.
async function api(method, path, body) {
  const headers = { Accept: "application/json" };
  if (method !== "GET") headers["X-CSRF-Token"] = state.csrf;
  if (body !== undefined) headers["Content-Type"] = "application/json";
  let response;
  try {
    response = await fetch(path, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
      credentials: "same-origin",
    });
  } catch (e) {
    throw new Error(t("offline"));
  }
  const answer = await response.json().catch(() => ({}));
  if (!response.ok) {
    const error = new Error(answer.message || String(response.status));
    error.status = response.status;
    throw error;
  }
  return answer;
}

function show(section) {
  for (const id of ["sign-in", "classes", "class"]) $(id).hidden = id !== section;
  $("sign-out").hidden = section === "sign-in";
}

// --- language ---------------------------------------------------------------

function applyLanguage() {
  document.documentElement.lang = state.language;
  for (const e of document.querySelectorAll("[data-t]")) e.textContent = t(e.dataset.t);
  const other = t("language");
  $("language").textContent = other;
  $("language").setAttribute("aria-label", other);
  document.title = t("app_title");
  if (state.editing) {
    $("assignment-form-title").textContent = t("edit_assignment");
    $("assignment-save").textContent = t("save_changes");
  }
  if (state.table) drawClass(state.table);
}

function toggleLanguage() {
  state.language = state.language === "en" ? "vi" : "en";
  try {
    localStorage.setItem("molarion-teach-language", state.language);
  } catch (e) {
    /* private windows may refuse storage */
  }
  applyLanguage();
}

// --- signing in -------------------------------------------------------------

async function signIn(event) {
  event.preventDefault();
  const button = $("sign-in-button");
  button.disabled = true;
  try {
    const answer = await api("POST", "/teach/api/session", { email: $("email").value, password: $("password").value });
    state.csrf = answer.csrf;
    $("password").value = "";
    say(t("signed_in_as", answer.email));
    await openClasses();
  } catch (e) {
    say(t("failed", e.message), true);
  } finally {
    button.disabled = false;
  }
}

async function signOut() {
  try {
    await api("DELETE", "/teach/api/session");
  } catch (e) {
    /* signed out either way */
  }
  state.csrf = "";
  state.table = null;
  show("sign-in");
  say("");
  $("email").focus();
}

// --- the classes ------------------------------------------------------------

async function openClasses() {
  state.classId = "";
  state.table = null;
  const answer = await api("GET", "/teach/api/classes");
  const list = $("class-list");
  list.replaceChildren();
  for (const c of answer.classes) {
    const item = element("li");
    const button = element("button", undefined, "quiet");
    button.type = "button";
    button.append(element("span", c.name), element("span", t("students_count", c.students), "note"));
    button.addEventListener("click", () => openClass(c.id).catch((e) => say(t("failed", e.message), true)));
    item.append(button);
    list.append(item);
  }
  $("no-classes").hidden = answer.classes.length > 0;
  show("classes");
  const first = list.querySelector("button");
  (first || $("new-class-name")).focus();
}

async function createClass(event) {
  event.preventDefault();
  try {
    const made = await api("POST", "/teach/api/classes", { name: $("new-class-name").value });
    $("new-class-name").value = "";
    await openClass(made.id);
  } catch (e) {
    say(t("failed", e.message), true);
  }
}

async function openClass(id) {
  state.classId = id;
  state.table = await api("GET", "/teach/api/classes/" + encodeURIComponent(id));
  drawClass(state.table);
  show("class");
  $("class-title").focus();
}

async function reloadClass() {
  state.table = await api("GET", "/teach/api/classes/" + encodeURIComponent(state.classId));
  drawClass(state.table);
}

function shortTime(iso) {
  if (!iso) return t("never");
  const when = new Date(iso);
  return when.toLocaleString(state.language === "vi" ? "vi-VN" : "en-GB", { dateStyle: "short", timeStyle: "short" });
}

function drawClass(table) {
  const c = table.class;
  $("class-title").textContent = c.name;
  $("class-title").tabIndex = -1;
  $("class-code").textContent = c.code;
  $("export").href = "/teach/api/classes/" + encodeURIComponent(c.id) + "/csv";

  // The table: a row per student, a column per question of the assignments.
  const head = element("tr");
  head.append(element("th", t("student")));
  for (const q of table.questions) head.append(element("th", t("question", q)));
  head.append(element("th", t("hints")), element("th", t("last_active")), element("th", ""));
  for (const th of head.children) th.scope = "col";
  $("progress").tHead.replaceChildren(head);
  const body = $("progress").tBodies[0];
  body.replaceChildren();
  for (const s of table.students) {
    const row = element("tr");
    const name = element("th", s.email || s.userId, "name");
    name.scope = "row";
    row.append(name);
    const passed = new Set(s.passed);
    for (const q of table.questions) {
      const done = passed.has(q);
      const cell = element("td", done ? "✔" : "–", done ? "passed" : "open");
      cell.setAttribute("aria-label", done ? t("passed_mark") : t("open_mark"));
      row.append(cell);
    }
    row.append(element("td", String(s.hints)), element("td", shortTime(s.lastActive)));
    const remove = element("button", t("remove"), "danger");
    remove.type = "button";
    remove.setAttribute("aria-label", t("remove") + ": " + (s.email || s.userId));
    remove.addEventListener("click", () => removeStudent(s));
    const cell = element("td");
    cell.append(remove);
    row.append(cell);
    body.append(row);
  }
  $("no-students").hidden = table.students.length > 0;

  // The whole class.
  const summary = $("summary");
  summary.replaceChildren();
  const someone = table.students.length > 0;
  if (someone)
    for (const q of table.summary.questions)
      summary.append(element("li", t("passed_by", q.number, q.passed, table.students.length)));
  const missed = table.summary.mostMissed;
  $("most-missed").textContent =
    !someone || table.questions.length === 0 ? "" : missed.length ? t("most_missed", missed.join(", ")) : t("none_missed");

  // The assignments, each with Edit and Delete.
  const list = $("assignment-list");
  list.replaceChildren();
  for (const a of table.assignments) {
    const item = element("li");
    item.append(element("span", t("assignment_line", a.title, a.questions.join(", "), a.due)));
    const buttons = element("div", undefined, "buttons");
    const edit = element("button", t("edit"), "quiet");
    edit.type = "button";
    edit.setAttribute("aria-label", t("edit") + ": " + a.title);
    edit.addEventListener("click", () => editAssignment(a));
    const del = element("button", t("delete"), "danger");
    del.type = "button";
    del.setAttribute("aria-label", t("delete") + ": " + a.title);
    del.addEventListener("click", () => deleteAssignment(a));
    buttons.append(edit, del);
    item.append(buttons);
    list.append(item);
  }
}

async function renewCode() {
  if (!window.confirm(t("confirm_renew"))) return;
  try {
    await api("POST", "/teach/api/classes/" + encodeURIComponent(state.classId) + "/code");
    await reloadClass();
    $("renew-code").focus();
  } catch (e) {
    say(t("failed", e.message), true);
  }
}

async function removeStudent(student) {
  if (!window.confirm(t("confirm_remove", student.email || student.userId))) return;
  try {
    await api("DELETE", "/teach/api/classes/" + encodeURIComponent(state.classId) + "/students/" +
                           encodeURIComponent(student.userId));
    await reloadClass();
    $("class-title").focus();
  } catch (e) {
    say(t("failed", e.message), true);
  }
}

// --- assignments ------------------------------------------------------------

function readQuestions(text) {
  const parts = text.split(/[\s,;]+/).filter((p) => p.length > 0);
  const numbers = parts.map((p) => (/^\d+$/.test(p) ? Number(p) : NaN));
  if (numbers.length === 0 || numbers.some((n) => !(n >= 1))) return null;
  return [...new Set(numbers)];
}

function resetAssignmentForm() {
  state.editing = "";
  $("assignment-form").reset();
  $("assignment-form-title").textContent = t("new_assignment");
  $("assignment-save").textContent = t("save_assignment");
  $("assignment-cancel").hidden = true;
}

function editAssignment(a) {
  state.editing = a.id;
  $("assignment-title").value = a.title;
  $("assignment-due").value = a.due;
  $("assignment-questions").value = a.questions.join(" ");
  $("assignment-form-title").textContent = t("edit_assignment");
  $("assignment-save").textContent = t("save_changes");
  $("assignment-cancel").hidden = false;
  $("assignment-title").focus();
}

async function saveAssignment(event) {
  event.preventDefault();
  const questions = readQuestions($("assignment-questions").value);
  if (!questions) {
    say(t("bad_questions"), true);
    $("assignment-questions").focus();
    return;
  }
  const body = { title: $("assignment-title").value, due: $("assignment-due").value, questions };
  const base = "/teach/api/classes/" + encodeURIComponent(state.classId) + "/assignments";
  try {
    if (state.editing) await api("PUT", base + "/" + encodeURIComponent(state.editing), body);
    else await api("POST", base, body);
    resetAssignmentForm();
    say("");
    await reloadClass();
  } catch (e) {
    say(t("failed", e.message), true);
  }
}

async function deleteAssignment(a) {
  if (!window.confirm(t("confirm_delete", a.title))) return;
  try {
    await api("DELETE", "/teach/api/classes/" + encodeURIComponent(state.classId) + "/assignments/" +
                           encodeURIComponent(a.id));
    if (state.editing === a.id) resetAssignmentForm();
    await reloadClass();
  } catch (e) {
    say(t("failed", e.message), true);
  }
}

// --- start ------------------------------------------------------------------

async function start() {
  let saved = "";
  try {
    saved = localStorage.getItem("molarion-teach-language") || "";
  } catch (e) {
    /* no storage */
  }
  state.language = saved || ((navigator.language || "").toLowerCase().startsWith("vi") ? "vi" : "en");
  applyLanguage();
  $("language").addEventListener("click", toggleLanguage);
  $("sign-out").addEventListener("click", signOut);
  $("sign-in-form").addEventListener("submit", signIn);
  $("new-class-form").addEventListener("submit", createClass);
  $("back").addEventListener("click", () => openClasses().catch((e) => say(t("failed", e.message), true)));
  $("renew-code").addEventListener("click", renewCode);
  $("assignment-form").addEventListener("submit", saveAssignment);
  $("assignment-cancel").addEventListener("click", resetAssignmentForm);
  // Escape leaves an edit or a class.
  document.addEventListener("keydown", (event) => {
    if (event.key !== "Escape") return;
    if (state.editing) resetAssignmentForm();
    else if (!$("class").hidden) openClasses().catch(() => {});
  });
  // A page opened again while the session lives goes straight to the classes.
  try {
    const me = await api("GET", "/teach/api/session");
    state.csrf = me.csrf || "";
    await openClasses();
  } catch (e) {
    show("sign-in");
    $("email").focus();
  }
}

document.addEventListener("DOMContentLoaded", start);
