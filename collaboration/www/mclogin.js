document.getElementById('login').addEventListener('submit', function (event) {
  event.preventDefault();
  var query = 'action=login&username=' + encodeURIComponent(document.getElementById('username').value)
    + '&password=' + encodeURIComponent(document.getElementById('password').value);
  fetch('/kmc/?' + query, { method: 'POST' }).then(function (reply) {
    if (reply.status !== 200)
      throw new Error('refused');
    return reply.json();
  }).then(function (answer) {
    window.location.href = answer.site;
  }).catch(function () {
    document.getElementById('error').textContent = 'Wrong PIN';
  });
});
