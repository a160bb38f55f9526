// requests.js — the page's requests to its server. Every request carries the user's token; a
// refused one shows the server's reason in the test panel's error line.
export const token = document.querySelector('meta[name="orvik-token"]').content;
export const $ = (id) => document.getElementById(id);

export function showError(message) {
  $('error').textContent = message || '';
}

export async function post(path, body) {
  const response = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Orvik-Token': token },
    body: JSON.stringify(body),
  });
  const answer = await response.json().catch(() => ({}));
  if (!response.ok) {
    showError(answer.error || `${path}: ${response.status}`);
    throw new Error(answer.error || String(response.status));
  }
  showError('');
  return answer;
}

export async function get(path) {
  const response = await fetch(path, { headers: { 'X-Orvik-Token': token } });
  const answer = await response.json().catch(() => ({}));
  if (!response.ok) throw new Error(answer.error || String(response.status));
  return answer;
}
